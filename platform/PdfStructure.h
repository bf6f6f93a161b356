#pragma once

#include <QString>

// What a PDF's structure says before any page of it is rendered, read with
// qpdf (which follows indirect objects, object streams and cross-reference
// streams as a PDF reader does).
namespace PdfStructure {

// Whether the page tree is a tree: from the catalog's /Pages every node is
// reached once, within bounds no page tree comes near (200,000 nodes, 256
// levels). A node reached twice (a loop, or a node shared so that the pages
// double at every level) would keep the PDF renderer from ever returning.
// Every node must be an object qpdf finds (not a reference to nothing or to
// another generation, which the renderer may read otherwise), and the tree
// must hold a page. False too for a file qpdf cannot read at all.
bool PageTreeIsATree(const QString& path);

} // namespace PdfStructure
