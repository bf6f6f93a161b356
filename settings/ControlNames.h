#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <stdexcept>
#include <type_traits>

// The names of the settings window's controls that the settings store reads
// and sets (SettingsWindowControls), declared once for the store, the window's
// side of that seam and the tests' stand-in window. A name outside these lists
// is a programming error, never a damaged settings file: the window's side
// and the stand-in throw ControlNames::UnknownControl for it.
namespace ControlNames {

// Text fields, the text area and the combo box (their text).
inline constexpr std::array<const char*, 15> kTexts = {
    "EndpointField",         "UserNameField",   "PasswordField",    "APIVersionField",
    "BlogIDField",           "ExtensionsField", "ConvertFromField", "ReductionSizeField",
    "ThumbnailSizeField",    "AdminCGIField",   "OgImageCFField",   "CaptureBasenameField",
    "PDFThumbnailSizeField", "TemplateArea",    "FontBox",
};

// Check boxes.
inline constexpr std::array<const char*, 15> kCheckBoxes = {
    "ReductionCB",
    "ThumbnailCB",
    "CaptureResizeCB",
    "autoRenameIfExistsCB",
    "normalizeOrientationCB",
    "CaptureAddTSCB",
    "HTMLToMarkdownCB",
    "CaptureWithDontShadowCB",
    "ThumbnailSquareCB",
    "PDFThumbnailCB",
    "PDFThumbnailSquareCB",
    "UploadWithEntryCB",
    "NewEntryCB",
    "ShowMetadataCB",
    "CaptureHideMeCB",
};

// Radio groups (control arrays) and their member counts.
struct Group {
    const char* Name;
    int Members;
};
inline constexpr std::array<Group, 5> kRadioGroups = {{
    {"ReductionRB", 3},
    {"ThumbnailRB", 3},
    {"PDFThumbnailRB", 3},
    {"CaptureModeRB", 3},
    {"DeployTextFormatRB", 2},
}};

// Pop-up menus and the list box "Pathsbox" (rows with a selection).
inline constexpr std::array<const char*, 11> kLists = {
    "ConvertToMenu",   "FormatMenu",        "PDFConvertToMenu", "SaveFileExtensionMenu",
    "TextFormatMenu",  "DefaultStatusMenu", "FontMenu",         "EmptyElementSuffixMenu",
    "MetaDataTabMenu", "BlogNameMenu",      "Pathsbox",
};

// Thrown for a control name that is not one of the lists above.
class UnknownControl : public std::logic_error {
public:
    explicit UnknownControl(const QString& name)
        : std::logic_error("The settings window has no control " + name.toStdString()) {}
};

template <typename List> bool Lists(const List& list, const QString& name) {
    for (const auto& entry : list) {
        if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, Group>) {
            if (name == QLatin1String(entry.Name))
                return true;
        } else if (name == QLatin1String(entry)) {
            return true;
        }
    }
    return false;
}

// Throws UnknownControl unless `name` is one of `list`.
template <typename List> void Check(const List& list, const QString& name) {
    if (!Lists(list, name))
        throw UnknownControl(name);
}

} // namespace ControlNames
