#!/usr/bin/env python3
# One timed launch of VORN (the program given) with a 280 KB Markdown document
# on its command line, from fresh settings folders with a complete settings
# file: prints, in milliseconds since the start, when it reported its first
# window and its first loaded preview, then ends it.
import json, os, subprocess, sys, tempfile, time

KEYS = ["Username", "Password", "APIVersion", "Extensions", "ConvertFrom", "ConvertTo",
        "Reduction", "ReductionSize", "ReductionDim", "Thumbnail", "ThumbnailSize",
        "ThumbnailDim", "autoRenameIfExists", "normalizeOrientation", "CaptureFormat",
        "CaptureMode", "CaptureBasename", "CaptureAddTS", "AdminCGI", "CaptureWithDontShadow",
        "ThumbnailSquare", "PDFThumbnail", "PDFThumbnailSize", "PDFThumbnailDim", "PDFConvertTo",
        "PDFThumbnailSquare", "UploadWithEntry", "TextFormat", "SaveFileExtension",
        "DefaultStatus", "DeployTextFormat", "FontName", "FontSize", "CaptureHideMe",
        "ShowMetadata", "EmptyElementSuffix"]
SECTION = ("## Section\n\nA paragraph with *emphasis*, **strong text**, `inline code` and a "
           "[link](https://example.com/page \"Title\").\n\n- first item\n- second item\n\n"
           "> A quoted line\n\n    code block line\n\n<div class=\"note\">Raw <b>HTML</b></div>\n\n")

with tempfile.TemporaryDirectory() as root:
    folder = os.path.join(root, "config", "VORN")
    os.makedirs(folder)
    os.makedirs(os.path.join(root, "cache"))
    settings = {k: "" for k in KEYS}
    settings.update({"Endpoint": "http://127.0.0.1/mt/mt-data-api.cgi", "BlogID": "1",
                     "CreateNewEntry": "false", "MetaDataTabIndex": "3", "PassEncrypt": 1,
                     "ConfigVersion": 1})
    with open(os.path.join(folder, "vorn.preferences"), "w") as f:
        json.dump(settings, f)
    with open(os.path.join(folder, "panel.prefs"), "w") as f:
        f.write("false")
    text = "# A long entry\n\n"
    while len(text.encode()) < 280 * 1024:
        text += SECTION
    document = os.path.join(root, "entry.md")
    with open(document, "w") as f:
        f.write(text)

    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(root, "config"),
               XDG_CACHE_HOME=os.path.join(root, "cache"),
               VORN_REPORT_FIRST_WINDOW="1", VORN_REPORT_FIRST_PREVIEW="1")
    start = time.monotonic()
    vorn = subprocess.Popen([sys.argv[1], document], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    seen = {}
    while len(seen) < 2 and time.monotonic() < start + 30:
        line = vorn.stdout.readline()
        if not line:
            break
        word = line.decode(errors="replace").strip()
        if word in ("first-window", "first-preview") and word not in seen:
            seen[word] = (time.monotonic() - start) * 1000
    vorn.terminate()
    try:
        vorn.wait(5)
    except subprocess.TimeoutExpired:
        vorn.kill()
    print("window %.0f ms, preview %.0f ms" % (seen.get("first-window", -1),
                                                seen.get("first-preview", -1)))
