#pragma once

#include <QWidget>

class QLabel;

// The About window: the product's name and picture, its version, the rights
// notice and the maker's web address. At most one exists; closing it releases
// it, and the next request builds a new one that looks its texts up again.
class AboutWindow : public QWidget {
    Q_OBJECT

public:
    // The About window: the existing one, shown or hidden, unchanged; else a
    // new one, which is shown (centred on the primary screen). Never null.
    static AboutWindow* Instance();
    // The existing About window, or null when there is none.
    static AboutWindow* Existing();

    // The controls, found by name.
    QLabel* AboutName() const;
    QLabel* AboutVersion() const;
    QLabel* AboutVersionNumber() const;
    QLabel* AboutCopy() const;
    QLabel* AboutURL() const;
    QLabel* AboutCanvas() const;

    // The rights notice (the copyright and the licence of LICENSE,
    // GPL-2.0-or-later) and the project's web address that the link label
    // shows and opens: empty while the project has none, and then the label
    // stays hidden.
    static QString RightsNotice();
    static QString WebAddress();

    // A press on the link label: opens the text it shows, as an address, in
    // the default browser through the application's opener, which says so
    // when none takes it. Returns false (the press is not passed on).
    bool AboutURL_MouseDown(QLabel* label, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AboutWindow();
    void Layout();
    void CreateControls();
    void _CreateControls0();
    QLabel* MakeLabel(const char* name, const QRect& frame, int pointSize, Qt::Alignment alignment,
                      const QString& text);
};
