#pragma once

// Fills the application's entry points for entry documents and conversion
// (part of RegisterEditorWindow): new editors, opening documents,
// the template and title operations, escaping, encoding, the pattern replace
// and the three converters.
void RegisterEntryDocuments();
