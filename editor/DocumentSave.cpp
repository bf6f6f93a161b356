#include "editor/DocumentSave.h"

namespace DocumentSave {

namespace {

Format Other(Format format) {
    return format == Format::Markdown ? Format::EntryDocument : Format::Markdown;
}

} // namespace

Format FormatOf(const QString& setting) {
    return setting.compare(QLatin1String(".json"), Qt::CaseInsensitive) == 0 ? Format::EntryDocument
                                                                             : Format::Markdown;
}

QString ExtensionOf(Format format) {
    return format == Format::EntryDocument ? QStringLiteral(".json") : QStringLiteral(".md");
}

bool HasExtension(const QString& path, Format format) {
    const QString extension = ExtensionOf(format);
    // A bare ".md" is a hidden file without a name, not a name with the extension.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype nameLength = path.size() - slash - 1;
    return nameLength > extension.size() && path.endsWith(extension, Qt::CaseInsensitive);
}

QString WithExtension(const QString& path, Format format) {
    if (HasExtension(path, format))
        return path;
    if (HasExtension(path, Other(format)))
        return path.left(path.size() - ExtensionOf(Other(format)).size()) + ExtensionOf(format);
    return path + ExtensionOf(format);
}

QString DefaultName(const QString& title, const QString& untitled, Format format) {
    QString name = title.isEmpty() ? untitled : title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name + ExtensionOf(format);
}

Outcome Run(const Request& request, const Steps& steps) {
    Outcome outcome;
    if (request.Kind == Format::Markdown) {
        switch (steps.Hint()) {
        case HintAnswer::GoOn:
            break;
        case HintAnswer::ShowSettings:
            steps.ShowSettings();
            return outcome;
        case HintAnswer::Cancel:
            return outcome;
        }
    }

    QString document = request.SavedFile;
    QString suggested;
    if (!document.isEmpty() && !steps.Exists(document)) {
        // Deleted or moved since it was saved: the dialog offers its name again.
        suggested = WithExtension(document, request.Kind);
        document.clear();
        outcome.ForgetDocument = true;
    }
    if (suggested.isEmpty())
        suggested = DefaultName(request.Title, request.Untitled, request.Kind);

    QString target = request.SaveAs ? QString() : document;
    if (!target.isEmpty() && !HasExtension(target, request.Kind)) {
        // A document of the other format is replaced only when the user
        // chooses it in the dialog.
        suggested = WithExtension(target, request.Kind);
        target.clear();
    }
    Format kind = request.Kind;
    while (target.isEmpty()) {
        const QString chosen = steps.ChooseFile(suggested);
        if (chosen.isEmpty())
            return outcome;
        kind = HasExtension(chosen, Other(request.Kind)) ? Other(request.Kind) : request.Kind;
        const QString fixed = WithExtension(chosen, kind);
        if (fixed != chosen && steps.Exists(fixed)) {
            // The dialog asked about the name chosen, not about this one: it
            // shows again and asks before the existing file is replaced.
            suggested = fixed;
            continue;
        }
        target = fixed;
    }

    outcome.File = target;
    outcome.Kind = kind;
    outcome.Error = steps.Write(target, kind);
    outcome.Written = outcome.Error.isEmpty();
    return outcome;
}

} // namespace DocumentSave
