#include "platform/PdfStructure.h"

#include <QFile>

// qpdf's own pointer type is not used: no transition warnings.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <utility>
#include <vector>

namespace PdfStructure {

bool PageTreeIsATree(const QString& path) {
    constexpr int kMaxNodes = 200000;
    constexpr int kMaxDepth = 256;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        std::set<QPDFObjGen> seen;
        std::vector<std::pair<QPDFObjectHandle, int>> pending{{pdf.getRoot().getKey("/Pages"), 0}};
        int nodes = 0;
        int pages = 0;
        while (!pending.empty()) {
            auto [node, depth] = pending.back();
            pending.pop_back();
            if (++nodes > kMaxNodes || depth > kMaxDepth)
                return false;
            // Every node is an object of its own, reached once: a node qpdf
            // cannot find (a reference to nothing, or to another generation)
            // is one the renderer may read otherwise.
            if (!node.isIndirect() || !node.isDictionary() || !seen.insert(node.getObjGen()).second)
                return false;
            QPDFObjectHandle kids = node.getKey("/Kids");
            if (!kids.isArray()) {
                ++pages;
                continue;
            }
            const int count = kids.getArrayNItems();
            for (int i = 0; i < count; ++i)
                pending.emplace_back(kids.getArrayItem(i), depth + 1);
        }
        if (pages == 0)
            return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace PdfStructure
