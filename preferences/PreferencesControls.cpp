// The settings window's controls, created in five passes in a fixed order.
// Every rectangle is in content coordinates (points from the top-left of the
// area below the toolbar) for the design size 540 x 310, whatever control
// encloses it; Place() records it with the control's locks and keyboard place.

#include "preferences/Preferences.h"

#include "app/App.h"
#include "texts/AppTexts.h"
#include "texts/Pictures.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace PreferencesLook {

// Setting the role without naming a colour group changes it for active, inactive and disabled
// alike, so the label keeps the same grey in each state. The control's other colours are kept
// because the palette starts as a copy of its own.
void MakeGrey(QWidget* control) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, QColor(127, 127, 127));
    control->setPalette(palette);
}

// A range of 0 to 0 makes Qt draw a moving busy indicator instead of a percentage, which suits
// work of unknown length. The bar starts hidden, so callers have to show it when the work begins
// and hide it afterwards.
QProgressBar* NewBusyBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setVisible(false);
    // It looks the same whether the window is active or not.
    QPalette palette = bar->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::Window, QPalette::Base}) {
        // The active colour is copied over the inactive one for the three roles listed in the
        // loop; other roles keep their own inactive colours.
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    bar->setPalette(palette);
    return bar;
}

} // namespace PreferencesLook

using PreferencesLook::MakeGrey;
using PreferencesLook::NewBusyBar;

namespace {

// One bit for each edge a control is locked to, so that they combine with |: L | T | R is 7 and
// all four together are 15. Place() receives the combined value as its second to last argument.
constexpr int L = 1, T = 2, R = 4, B = 8;

// Labels in front of a field are right-aligned; all labels are single-line
// and not selectable.
QLabel* NewLabel(QWidget* parent, const QString& text,
                 Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(align);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// The start text is set here, before the caller connects textChanged. Keep that order in callers:
// a handler connected earlier would take the start value for an edit. The cue is only a
// placeholder, so text() stays empty while the cue is showing.
QLineEdit* NewField(QWidget* parent, const QString& text = QString(),
                    const QString& cue = QString()) {
    auto* field = new QLineEdit(parent);
    field->setText(text);
    field->setPlaceholderText(cue);
    field->setFrame(true);
    return field;
}

// At most four digits, the size fields' input mask.
void FourDigits(QLineEdit* field) {
    // The pattern accepts an empty field as well as one to four digits, so a cleared size is valid
    // input here: "1200" can be typed, a fifth digit cannot. The validator is a child of the field
    // and is deleted with it.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field));
}

// The start state is set before the caller connects toggled, so a box that starts on does not run
// its handler while the window is being built.
QCheckBox* NewCheckBox(QWidget* parent, const QString& caption, bool on) {
    auto* box = new QCheckBox(caption, parent);
    box->setChecked(on);
    return box;
}

// Gives back the button it was handed, so that creation and set-up fit in one expression. With
// both default flags off, the button is not picked as a dialog's default button for the Enter key.
QPushButton* Plain(QPushButton* button, const QString& caption) {
    button->setText(caption);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QComboBox* NewPopup(QWidget* parent, const QStringList& rows, int selected) {
    auto* menu = new QComboBox(parent);
    menu->addItems(rows);
    // An empty menu gets index -1, Qt's value for no selection, whatever row was asked for. The
    // blog menu starts this way, so code that reads its index has to expect -1.
    menu->setCurrentIndex(rows.isEmpty() ? -1 : selected);
    return menu;
}

QGroupBox* NewGroupBox(QWidget* parent) {
    auto* box = new QGroupBox(parent);
    box->setTitle(QString());
    return box;
}

// Works on a copy, so the family and other traits of the base font stay and the caller's font is
// not changed. The size is in pixels, like the fixed design rectangles, and not in points, which
// would vary with the screen's resolution setting.
QFont SizedFont(const QFont& base, int pixels, bool bold = false) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The icon is smaller than the button around it: the capture and entry buttons use a 32 pixel icon
// in a 45 x 45 rectangle.
QToolButton* NewIconButton(QWidget* parent, const QPixmap& picture, int iconSide) {
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(iconSide, iconSide));
    return button;
}

// A push button with a one-character caption that the installed fonts may not
// draw (a pictograph): it then shows a picture in the caption's place. Its text
// stays the caption either way.
class PictographButton : public QPushButton {
public:
    PictographButton(QWidget* parent, const QPixmap& standIn)
        : QPushButton(parent), mStandIn(standIn) {}

protected:
    // Draws the button through the style as usual, but from an option filled in here, so that
    // caption and icon can be exchanged for this one painting. The test runs at each paint and so
    // follows a later change of font or caption.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The caption is taken apart into whole code points. The memo sign U+1F4DD does not fit in
        // 16 bits and fills two QChars, so looking at the first QChar alone would test half a
        // character. Only the first code point is tested, which is enough for a caption of one
        // character.
        const QList<uint> characters = text().toUcs4();
        if (!characters.isEmpty() && !fontMetrics().inFontUcs4(characters.first())) {
            // Only the local option loses its text; text() still returns the caption.
            option.text.clear();
            option.icon = QIcon(mStandIn);
            option.iconSize = QSize(16, 16);
        }
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    QPixmap mStandIn;
};

// A pop-up menu that says when it is about to open.
class FontPopup : public QComboBox {
public:
    using QComboBox::QComboBox;
    // May be left empty, in which case the menu opens like an ordinary combo box.
    std::function<void()> BeforePopup;

    // The callback runs before the base class builds the list, so rows it adds or removes already
    // count in the list that opens. Called the other way round, the list would come up with the
    // old rows.
    void showPopup() override {
        if (BeforePopup)
            BeforePopup();
        QComboBox::showPopup();
    }
};

// The application's style, but a pop-up menu opens as a list below (or, short
// of room, above) its field instead of with the chosen row over the field: a
// click there would pick the same row again.
class DropDownStyle : public QProxyStyle {
public:
    // Answers 0, meaning no pop-up over the field, for this one hint and passes every other hint
    // on to the base style, so the look of the menu does not change.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Radio buttons with the same parent exclude each other by default. Putting them in a group of
// their own limits this to the group, which lets several independent rows share one group box. The
// owner only decides how long the group lives.
QButtonGroup* NewExclusiveGroup(QObject* owner) {
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    return group;
}

} // namespace

// One member of a radio-button array: member 0 starts selected; its group keeps
// one member selected, and a member that becomes selected runs the array's
// handler with its index.
template <class Member>
void Preferences::AddRadioMember(QVector<Member*>& array, QButtonGroup* group, const char* name,
                                 int index, const QString& caption, QWidget* parent,
                                 const QRect& design, int tab, void (Preferences::*handler)(int)) {
    // The order of the steps matters. The start state is set before the signal is connected, so
    // building the window runs no handler, and the member joins its group under its index, so the
    // group's id and the array position agree.
    auto* member = new Member(index, parent);
    member->setText(caption);
    member->setChecked(index == 0);
    group->addButton(member, index);
    // The array must already have room for this index, because operator[] does not make it grow.
    // Some rows are created out of order, such as 1, 2, 0, so appending would put members in the
    // wrong places.
    array[index] = member;
    // The name is kept as a QString because the handler below holds its own copy for as long as
    // the connection lives.
    const QString arrayName = QString::fromLatin1(name);
    Place(member, arrayName, parent, design, L | T, tab);
    connect(member, &QRadioButton::toggled, this,
            Guarded([this, member, arrayName, handler](bool checked) {
                // One choice toggles two members. Going from 0 to 2, member 0 reports false and is
                // ignored, then member 2 reports true and runs the handler once with 2. Without
                // this test the handler would run twice for each choice.
                if (checked) {
                    // The signal goes out before the handler runs, so listeners hear of the choice
                    // before the window has acted on it. The Save and admin-screen buttons keep
                    // the same order.
                    emit ControlArrayAction(arrayName, member->Index);
                    (this->*handler)(member->Index);
                }
            }));
}

// Pass 0: the toolbar, the panel container, the General panel, the Upload
// panel's drop box, the Blogs panel and the Paths panel's list.
void Preferences::_CreateControls0() {
    mAppPreferencesToolbar = new PreferencesToolbar(this);
    addToolBar(Qt::TopToolBarArea, mAppPreferencesToolbar);
    connect(mAppPreferencesToolbar, &QToolBar::actionTriggered, this,
            Guarded([this](QAction* item) { AppPreferencesToolbar_Action(item); }));

    // The panel container shows one page at a time and has no tabs to show:
    // its pages fill the content area.
    mPreferencesPanel = new QStackedWidget(mContent);
    // Pages are added in index order, so the page's position in the stack, its place in
    // mPanelPages and the panel number are the same. The later passes pick their parents by panel
    // number and depend on this. A page is made without a parent because addWidget hands it to the
    // stack.
    for (int i = 0; i < 8; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("Tab %1").arg(i));
        mPreferencesPanel->addWidget(page);
        mPanelPages.append(page);
    }
    // The start page is chosen before currentChanged is connected, so PreferencesPanel_Change does
    // not run while most of the controls it might touch do not exist yet.
    mPreferencesPanel->setCurrentIndex(kPanelGeneral);
    Place(mPreferencesPanel, QStringLiteral("PreferencesPanel"), mContent,
          QRect(0, 0, kDesignWidth, kDesignHeight), L | T | R | B, 0);
    connect(mPreferencesPanel, &QStackedWidget::currentChanged, this,
            Guarded([this] { PreferencesPanel_Change(); }));

    QWidget* general = mPanelPages[kPanelGeneral];
    // The group box has to exist before the fields and labels below, which take it as their
    // parent. The same holds for the group boxes of the other panels.
    mGroupBox1 = NewGroupBox(general);
    Place(mGroupBox1, QStringLiteral("GroupBox1"), general, QRect(25, 25, 490, 241), L | T | R | B,
          11);

    mEndpointField = NewField(mGroupBox1, QString(),
                              QStringLiteral("https://example.com/cgi-bin/mt/mt-data-api.cgi"));
    // The rectangle is measured from the content area, not from the group box. With the box at 25,
    // 25, the field's 142, 45 is 117, 20 inside it. A new control needs content coordinates too,
    // or it lands 25 points off in both directions.
    Place(mEndpointField, QStringLiteral("EndpointField"), mGroupBox1, QRect(142, 45, 353, 22),
          L | T | R, 0);
    connect(mEndpointField, &QLineEdit::textChanged, this,
            Guarded([this] { EndpointField_TextChange(); }));

    mUserNameField = NewField(mGroupBox1, QString(), QStringLiteral("username"));
    Place(mUserNameField, QStringLiteral("UserNameField"), mGroupBox1, QRect(142, 115, 136, 22),
          L | T, 10);
    connect(mUserNameField, &QLineEdit::textChanged, this,
            Guarded([this] { UserNameField_TextChange(); }));

    mPasswordField = NewField(mGroupBox1, QString(), QStringLiteral("password"));
    // Hides the characters on screen only; text() still returns the password as typed.
    mPasswordField->setEchoMode(QLineEdit::Password);
    Place(mPasswordField, QStringLiteral("PasswordField"), mGroupBox1, QRect(142, 150, 136, 22),
          L | T, 15);
    connect(mPasswordField, &QLineEdit::textChanged, this,
            Guarded([this] { PasswordField_TextChange(); }));

    // Unlike the other fields of this panel, this one starts with real text and not with a cue, so
    // it reads as "v2" until something else is put in.
    mAPIVersionField = NewField(mGroupBox1, QStringLiteral("v2"));
    Place(mAPIVersionField, QStringLiteral("APIVersionField"), mGroupBox1, QRect(142, 185, 136, 22),
          L | T, 20);
    connect(mAPIVersionField, &QLineEdit::textChanged, this,
            Guarded([this] { APIVersionField_TextChange(); }));

    mAPIVersionLabel = NewLabel(mGroupBox1, AppTexts::kLabelAPIVersion());
    // Labels are 20 high and start one point below their 22 high field, which puts both on the
    // same middle line: 186 + 10 and 185 + 11 are both 196. The label ends at 38 + 98 = 136, six
    // points before the field at 142.
    Place(mAPIVersionLabel, QStringLiteral("APIVersionLabel"), mGroupBox1, QRect(38, 186, 98, 20),
          L | T, 4);
    mPasswordLabel = NewLabel(mGroupBox1, AppTexts::kLabelPassword());
    Place(mPasswordLabel, QStringLiteral("PasswordLabel"), mGroupBox1, QRect(38, 151, 98, 20),
          L | T, 6);
    mEndpointLabel = NewLabel(mGroupBox1, AppTexts::kLabelEndpoint());
    Place(mEndpointLabel, QStringLiteral("EndpointLabel"), mGroupBox1, QRect(38, 46, 98, 20), L | T,
          7);
    mUserNameLabel = NewLabel(mGroupBox1, AppTexts::kLabelUserName());
    Place(mUserNameLabel, QStringLiteral("UserNameLabel"), mGroupBox1, QRect(38, 116, 98, 20),
          L | T, 8);
    mAdminScripttLabel = NewLabel(mGroupBox1, AppTexts::kLabelAdminURL());
    Place(mAdminScripttLabel, QStringLiteral("AdminScripttLabel"), mGroupBox1,
          QRect(38, 81, 98, 20), L | T, 9);

    mAdminCGIField =
        NewField(mGroupBox1, QString(), QStringLiteral("https://example.com/cgi-bin/mt/mt.cgi"));
    // The last argument sets the place in the keyboard order, not the moment of creation. This
    // field is made after the password field, yet its 5 puts it between the endpoint (0) and the
    // user name (10). Gaps between the numbers leave room for new controls.
    Place(mAdminCGIField, QStringLiteral("AdminCGIField"), mGroupBox1, QRect(142, 80, 353, 22),
          L | T | R, 5);
    connect(mAdminCGIField, &QLineEdit::textChanged, this,
            Guarded([this] { AdminCGIField_TextChange(); }));

    mAuthenticationButton = Plain(new QPushButton(mGroupBox1), AppTexts::kButtonAuthentication());
    Place(mAuthenticationButton, QStringLiteral("AuthenticationButton"), mGroupBox1,
          QRect(290, 116, 110, 20), L | T, 21);
    connect(mAuthenticationButton, &QPushButton::clicked, this,
            Guarded([this] { AuthenticationButton_Action(); }));

    // The Upload panel's drop box with its label and progress display.
    QWidget* upload = mPanelPages[kPanelUpload];
    // The rectangle reports through callbacks that are assigned here, and each passes on to a
    // method of the window. DragEnter differs from the others in returning a value, so its lambda
    // must keep the return, or the rectangle would get no answer about the drag.
    mDropBoxRectangle = new RoundRectangle(upload);
    Place(mDropBoxRectangle, QStringLiteral("DropBoxRectangle"), upload, QRect(25, 25, 490, 241),
          L | T | R | B, 0);
    mDropBoxRectangle->DropObject = [this](const QMimeData* item, int action) {
        DropBoxRectangle_DropObject(item, action);
    };
    mDropBoxRectangle->DragEnter = [this](const QMimeData* item, int action) {
        return DropBoxRectangle_DragEnter(item, action);
    };
    mDropBoxRectangle->DragExit = [this](const QMimeData* item, int action) {
        DropBoxRectangle_DragExit(item, action);
    };
    mDropBoxRectangle->MouseExit = [this] { DropBoxRectangle_MouseExit(); };

    // A child of the drop box, not of the page, so it moves and hides together with the box. The
    // font is derived from the window's own, at 16 pixels and bold.
    mDropLabel = NewLabel(mDropBoxRectangle, AppTexts::kDropfileshere(), Qt::AlignCenter);
    mDropLabel->setFont(SizedFont(font(), 16, true));
    MakeGrey(mDropLabel);
    Place(mDropLabel, QStringLiteral("DropLabel"), mDropBoxRectangle, QRect(112, 130, 317, 31),
          L | T | R | B, 0);

    // Starts both hidden and disabled. The Blogs panel's wheel is set up in the same way.
    mUploadProgressWheel = new ProgressWheel(mDropBoxRectangle);
    mUploadProgressWheel->setVisible(false);
    mUploadProgressWheel->setEnabled(false);
    Place(mUploadProgressWheel, QStringLiteral("UploadProgressWheel"), mDropBoxRectangle,
          QRect(253, 169, 33, 33), L | R | B, 1);

    mUploadProgress = NewBusyBar(mDropBoxRectangle);
    // Stands on the lower part of the drop box, 45 to 495, with its status text directly above:
    // the label covers 207 to 227 and the bar begins at 227.
    Place(mUploadProgress, QStringLiteral("UploadProgress"), mDropBoxRectangle,
          QRect(45, 227, 450, 20), L | R | B, 2);

    mUploadStatusLabel = NewLabel(mDropBoxRectangle, AppTexts::kLabelUploadingDefault(),
                                  Qt::AlignLeft | Qt::AlignVCenter);
    MakeGrey(mUploadStatusLabel);
    // NewLabel leaves a label visible, so this has to be hidden here, while the busy bar comes
    // hidden from NewBusyBar.
    mUploadStatusLabel->setVisible(false);
    Place(mUploadStatusLabel, QStringLiteral("UploadStatusLabel"), mDropBoxRectangle,
          QRect(50, 207, 440, 20), L | R | B, 2);

    // Blogs panel.
    QWidget* blogs = mPanelPages[kPanelBlogs];
    mGroupBox2 = NewGroupBox(blogs);
    Place(mGroupBox2, QStringLiteral("GroupBox2"), blogs, QRect(25, 25, 490, 241), L | T | R | B,
          0);

    // Blog ids are digits; they are not capped at four (five-digit ids exist).
    mBlogIDField = NewField(mGroupBox2, QStringLiteral("1"), QStringLiteral("1"));
    // The pattern only keeps other characters out. An empty field, "0" or "99999999999" still gets
    // through, and the range is judged when saving: IsBlogID accepts 1 to 2147483647.
    mBlogIDField->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), mBlogIDField));
    Place(mBlogIDField, QStringLiteral("BlogIDField"), mGroupBox2, QRect(142, 45, 136, 22), L | T,
          0);
    connect(mBlogIDField, &QLineEdit::textChanged, this,
            Guarded([this] { BlogIDField_TextChange(); }));

    mCGIPathLabel1 = NewLabel(mGroupBox2, AppTexts::kLabelBlogID());
    Place(mCGIPathLabel1, QStringLiteral("CGIPathLabel1"), mGroupBox2, QRect(38, 46, 98, 20), L | T,
          1);

    mBlogNameMenu = NewPopup(mGroupBox2, {}, 0);
    auto* dropDown = new DropDownStyle;
    // QWidget::setStyle does not take ownership of the style. Making the menu its parent lets both
    // be deleted together; without it the style would stay in memory after the window is gone.
    dropDown->setParent(mBlogNameMenu);
    mBlogNameMenu->setStyle(dropDown);
    Place(mBlogNameMenu, QStringLiteral("BlogNameMenu"), mGroupBox2, QRect(143, 81, 352, 20),
          L | T | R, 5);
    // This signal also comes when code changes the index, not just when the user picks a row. Code
    // that fills or clears the menu therefore reaches BlogNameMenu_Change too.
    connect(mBlogNameMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { BlogNameMenu_Change(); }));

    mBlogsLabel = NewLabel(mGroupBox2, AppTexts::kLabelBlogs());
    Place(mBlogsLabel, QStringLiteral("BlogsLabel"), mGroupBox2, QRect(38, 81, 98, 20), L | T, 3);

    mListBlogsButton = Plain(new QPushButton(mGroupBox2), AppTexts::kButtonLoadBlogs());
    Place(mListBlogsButton, QStringLiteral("ListBlogsButton"), mGroupBox2, QRect(290, 46, 110, 20),
          L | T, 6);
    connect(mListBlogsButton, &QPushButton::clicked, this,
            Guarded([this] { ListBlogsButton_Action(); }));

    mOGImageLabel = NewLabel(mGroupBox2, QStringLiteral("og:image :"));
    Place(mOGImageLabel, QStringLiteral("OGImageLabel"), mGroupBox2, QRect(38, 116, 98, 20), L | T,
          7);

    // The basename shown is a cue; the field itself starts empty, and its text() is empty until it
    // is filled in.
    mOgImageCFField = NewField(mGroupBox2, QString(), AppTexts::kOGImageCFBasename());
    Place(mOgImageCFField, QStringLiteral("OgImageCFField"), mGroupBox2, QRect(142, 115, 205, 22),
          L | T, 8);
    connect(mOgImageCFField, &QLineEdit::textChanged, this,
            Guarded([this] { OgImageCFField_TextChange(); }));

    mBlogsProgressWheel = new ProgressWheel(mGroupBox2);
    mBlogsProgressWheel->setVisible(false);
    mBlogsProgressWheel->setEnabled(false);
    Place(mBlogsProgressWheel, QStringLiteral("BlogsProgressWheel"), mGroupBox2,
          QRect(254, 124, 32, 43), L | T | R | B, 9);

    // Paths panel: the list of upload-path rules.
    QWidget* paths = mPanelPages[kPanelPaths];
    mGroupBox3 = NewGroupBox(paths);
    Place(mGroupBox3, QStringLiteral("GroupBox3"), paths, QRect(25, 25, 490, 241), L | T | R | B,
          0);

    // The three columns are label, extensions and path, in that order. AddPath writes its cells by
    // the same column numbers, so a change of order has to be made in both places.
    mPathsbox = new QTableWidget(0, 3, mGroupBox3);
    mPathsbox->setHorizontalHeaderLabels(
        {AppTexts::kListLabel(), AppTexts::kListExtensions(), AppTexts::kListPath()});
    mPathsbox->verticalHeader()->setVisible(false);
    mPathsbox->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mPathsbox->verticalHeader()->setDefaultSectionSize(21);
    mPathsbox->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last column takes whatever width the first two leave, which is why only columns 0 and 1
    // get a width further down.
    mPathsbox->horizontalHeader()->setStretchLastSection(true);
    mPathsbox->horizontalHeader()->setSortIndicatorShown(false);
    // With sorting off, rows stay in the order in which they were inserted. AddPath fills a row
    // cell by cell using a fixed row number, and sorting in between could move the row away from
    // under it.
    mPathsbox->setSortingEnabled(false);
    mPathsbox->setSelectionMode(QAbstractItemView::SingleSelection);
    // Whole rows are selected, and one at a time, so the first selected cell that SelectedRule
    // meets already names the one chosen rule.
    mPathsbox->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No click or key opens a cell for typing. The start rules below keep the editable flag on
    // their items, so it is this setting that keeps them from being changed in place.
    mPathsbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mPathsbox->setDragEnabled(false);
    mPathsbox->setDragDropMode(QAbstractItemView::NoDragDrop);
    mPathsbox->setShowGrid(true);
    mPathsbox->setWordWrap(false);
    mPathsbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mPathsbox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mPathsbox->setFrameShape(QFrame::StyledPanel);
    const QStringList rules[] = {
        {AppTexts::kListDefault(), QStringLiteral("*"), QStringLiteral("files/")},
        {AppTexts::kListImages(), QStringLiteral("jpg,jpeg,gif,png"), QStringLiteral("images/")},
    };
    // The row count is read before the insertion, so it is the index of the new last row: 0 for
    // the default rule and 1 for the images rule.
    for (const QStringList& rule : rules) {
        const int row = mPathsbox->rowCount();
        mPathsbox->insertRow(row);
        for (int column = 0; column < 3; ++column) {
            mPathsbox->setItem(row, column, new QTableWidgetItem(rule.value(column)));
        }
    }
    // Column widths "25%,40%": a quarter, 40 % and the rest of the list's width.
    const int listWidth = 484 - 2 * mPathsbox->frameWidth();
    // Whole-number arithmetic that rounds down. With a frame of 1 the list is 484 - 2 = 482 wide:
    // column 0 gets 120, column 1 gets 192, and the stretched last column takes the remaining 170.
    mPathsbox->setColumnWidth(0, listWidth * 25 / 100);
    mPathsbox->setColumnWidth(1, listWidth * 40 / 100);
    mPathsbox->clearSelection();
    // Row -1 also removes the current cell, which clearSelection leaves in place. The list thus
    // starts without a chosen rule, in line with the Edit and Delete buttons, which start
    // disabled.
    mPathsbox->setCurrentCell(-1, -1);
    Place(mPathsbox, QStringLiteral("Pathsbox"), mGroupBox3, QRect(28, 29, 484, 233), L | T | R | B,
          0);
    // In a scrolling view the mouse, drop and paint events go to the viewport and not to the table
    // itself, so the filter has to sit there to see them.
    mPathsbox->viewport()->installEventFilter(this);
}

// One member of the Save-button array, on the panel whose number is its index.
void Preferences::CreateSaveButton(int index, int tab) {
    // The page comes from mPanelPages, which pass 0 fills, so this cannot be called before that
    // pass.
    QWidget* page = mPanelPages[index];
    // The class keyword is needed because the window's own method SaveButton(int) hides the type
    // of the same name here.
    auto* button = new class SaveButton(index, page);
    Plain(button, AppTexts::kButtonSave());
    // Starts off like ChangeTracker, whose state is false until an edit. SetSaveButtonsEnabled
    // later switches all eight together.
    button->setEnabled(false);
    mSaveButton[index] = button;
    // Each member has the same object name and the same rectangle on its own page, so only the
    // index tells them apart. It spans 383 to 483, which leaves 12 points to the admin-screen
    // button at 495.
    Place(button, QStringLiteral("SaveButton"), page, QRect(383, 278, 100, 20), R | B, tab);
    connect(button, &QPushButton::clicked, this, Guarded([this, button] {
                // The index is read from the button when it is clicked, so one handler serves all
                // panels and still knows which one was used.
                emit ControlArrayAction(QStringLiteral("SaveButton"), button->Index);
                SaveButton_Action(button->Index);
            }));
}

// Pass 1: Save buttons 0 to 5, the two upload options, the progress bars of
// the General and Blogs panels, the Paths buttons, the Capture panel and the
// Images panel's group box.
void Preferences::_CreateControls1() {
    // This pass relies on the pages from pass 0. The numbers passed with the Save buttons put each
    // one late in its panel's keyboard order, for example 30 on General after the authentication
    // button's 21.
    CreateSaveButton(kPanelGeneral, 30);

    QWidget* upload = mPanelPages[kPanelUpload];
    // Both upload options are children of the page and stand below the drop box, which ends at 25
    // + 241 = 266. They start on, set before their handlers are connected.
    mautoRenameIfExistsCB = NewCheckBox(upload, AppTexts::kAutoRenameIfExists(), true);
    Place(mautoRenameIfExistsCB, QStringLiteral("autoRenameIfExistsCB"), upload,
          QRect(25, 278, 171, 20), L | B, 0);
    connect(mautoRenameIfExistsCB, &QCheckBox::toggled, this,
            Guarded([this] { autoRenameIfExistsCB_Action(); }));
    mnormalizeOrientationCB = NewCheckBox(upload, AppTexts::kNormalizeOrientation(), true);
    Place(mnormalizeOrientationCB, QStringLiteral("normalizeOrientationCB"), upload,
          QRect(205, 278, 176, 20), L | B, 5);
    connect(mnormalizeOrientationCB, &QCheckBox::toggled, this,
            Guarded([this] { normalizeOrientationCB_Action(); }));

    CreateSaveButton(kPanelBlogs, 15);
    CreateSaveButton(kPanelPaths, 20);
    CreateSaveButton(kPanelImages, 70);
    CreateSaveButton(kPanelUpload, 10);

    QWidget* general = mPanelPages[kPanelGeneral];
    // Runs from 25 to 371 on the Save button's line and stops 12 points before that button at 383.
    // The Blogs and Capture panels use the same rectangle for their bars.
    mAuthProgressBar = NewBusyBar(general);
    Place(mAuthProgressBar, QStringLiteral("AuthProgressBar"), general, QRect(25, 278, 346, 20),
          L | R | B, 11);
    QWidget* blogs = mPanelPages[kPanelBlogs];
    mBlogsProgressBar = NewBusyBar(blogs);
    Place(mBlogsProgressBar, QStringLiteral("BlogsProgressBar"), blogs, QRect(25, 278, 346, 20),
          L | R | B, 12);

    // The three square buttons under the path list: Add, Delete, Edit.
    QWidget* paths = mPanelPages[kPanelPaths];
    const QFont small = SizedFont(font(), 11);
    // The memo pictograph; where no font draws it, the entry picture stands in.
    mEditButton = Plain(new PictographButton(paths, Entry()), QString::fromUtf8("\U0001F4DD"));
    mEditButton->setFont(small);
    // Disabled because the list starts without a selected rule; the Delete button starts the same
    // way, while Add needs no selection and starts enabled.
    mEditButton->setEnabled(false);
    // On screen the order is Add, Delete, Edit, at 26, 53 and 80. Each button is 28 wide but the
    // step is 27, so neighbours share one point and look like one strip. The keyboard numbers 5,
    // 10 and 15 follow the screen order, not the order of creation.
    Place(mEditButton, QStringLiteral("EditButton"), paths, QRect(80, 266, 28, 28), L | B, 15);
    connect(mEditButton, &QPushButton::clicked, this, Guarded([this] { EditButton_Action(); }));
    mAddButton = Plain(new QPushButton(paths), QStringLiteral("+"));
    mAddButton->setFont(small);
    Place(mAddButton, QStringLiteral("AddButton"), paths, QRect(26, 266, 28, 28), L | B, 5);
    connect(mAddButton, &QPushButton::clicked, this, Guarded([this] { AddButton_Action(); }));
    mDeleteButton = Plain(new QPushButton(paths), QStringLiteral("-"));
    mDeleteButton->setFont(small);
    mDeleteButton->setEnabled(false);
    Place(mDeleteButton, QStringLiteral("DeleteButton"), paths, QRect(53, 266, 28, 28), L | B, 10);
    connect(mDeleteButton, &QPushButton::clicked, this, Guarded([this] { DeleteButton_Action(); }));

    // Capture panel.
    QWidget* capture = mPanelPages[kPanelCapture];
    mGroupBox7 = NewGroupBox(capture);
    Place(mGroupBox7, QStringLiteral("GroupBox7"), capture, QRect(25, 25, 490, 241), L | T | R | B,
          0);

    mCaptureStatusLabel =
        NewLabel(mGroupBox7, AppTexts::kLabelUploadingDefault(), Qt::AlignLeft | Qt::AlignVCenter);
    MakeGrey(mCaptureStatusLabel);
    // CaptureButton_Action shows this label together with the panel's progress bar once a capture
    // file is there, and hides both when the upload has finished.
    mCaptureStatusLabel->setVisible(false);
    Place(mCaptureStatusLabel, QStringLiteral("CaptureStatusLabel"), mGroupBox7,
          QRect(45, 240, 450, 20), L | R | B, 1);

    mCaptureFormatLabel = NewLabel(mGroupBox7, AppTexts::kLabelImageFormat());
    Place(mCaptureFormatLabel, QStringLiteral("CaptureFormatLabel"), mGroupBox7,
          QRect(32, 46, 98, 20), L | T, 2);

    // CaptureButton_Action takes the row's text itself as the image format, so these captions are
    // working values and must not be translated or reworded.
    mFormatMenu = NewPopup(mGroupBox7,
                           {QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                            QStringLiteral("pdf")},
                           0);
    Place(mFormatMenu, QStringLiteral("FormatMenu"), mGroupBox7, QRect(138, 45, 236, 20), L | T, 0);
    connect(mFormatMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { FormatMenu_Change(); }));

    mCaptureModeLabel = NewLabel(mGroupBox7, AppTexts::kLabelMode());
    Place(mCaptureModeLabel, QStringLiteral("CaptureModeLabel"), mGroupBox7, QRect(32, 79, 98, 20),
          L | T, 4);

    // The three capture modes form one group; created in the order 1, 2, 0.
    QButtonGroup* modeGroup = NewExclusiveGroup(this);
    // Binds the array, group, parent and handler, so each call gives only what differs. The index
    // carries the meaning: CaptureButton_Action reads member 0 as selection, 1 as object and 2 as
    // full screen.
    auto makeMode = [this, modeGroup](int index, const QString& caption, const QRect& design,
                                      int tab) {
        AddRadioMember(mCaptureModeRB, modeGroup, "CaptureModeRB", index, caption, mGroupBox7,
                       design, tab, &Preferences::CaptureModeRB_Action);
    };
    makeMode(1, AppTexts::kLabelObject(), QRect(138, 108, 100, 20), 15);
    makeMode(2, AppTexts::kLabelFullScreen(), QRect(250, 79, 113, 20), 20);

    mCaptureBasenameLabel = NewLabel(mGroupBox7, AppTexts::kLabelBasename());
    Place(mCaptureBasenameLabel, QStringLiteral("CaptureBasenameLabel"), mGroupBox7,
          QRect(32, 166, 98, 20), L | T, 7);

    // Real start text and not a cue, so a capture taken before any edit already gets this
    // basename.
    mCaptureBasenameField = NewField(mGroupBox7, QStringLiteral("screen"));
    Place(mCaptureBasenameField, QStringLiteral("CaptureBasenameField"), mGroupBox7,
          QRect(138, 165, 139, 22), L | T, 25);
    connect(mCaptureBasenameField, &QLineEdit::textChanged, this,
            Guarded([this] { CaptureBasenameField_TextChange(); }));

    mCaptureAddTSCB = NewCheckBox(mGroupBox7, AppTexts::kLabelAddTimestamp(), true);
    Place(mCaptureAddTSCB, QStringLiteral("CaptureAddTSCB"), mGroupBox7, QRect(289, 166, 206, 20),
          L | T, 30);
    connect(mCaptureAddTSCB, &QCheckBox::toggled, this,
            Guarded([this] { CaptureAddTSCB_Action(); }));

    mCaptureButton = NewIconButton(mGroupBox7, NewCaptureIcon(), 32);
    // The button neither takes the focus on a click nor is reached with the Tab key, so the field
    // being edited keeps the focus during a capture click.
    mCaptureButton->setFocusPolicy(Qt::NoFocus);
    Place(mCaptureButton, QStringLiteral("CaptureButton"), mGroupBox7, QRect(455, 42, 45, 45),
          T | R, 5);
    // The button's enabled state doubles as the mark of a capture under way: CaptureButton_Action
    // returns at once while it is off, switches it off before starting and on again when the
    // capture reports back.
    connect(mCaptureButton, &QToolButton::clicked, this,
            Guarded([this] { CaptureButton_Action(); }));

    // Member 0 comes last but is the one that starts selected, since AddRadioMember goes by the
    // index and not by the order of the calls.
    makeMode(0, AppTexts::kLabelSelection(), QRect(138, 79, 91, 20), 10);

    mCaptureHideMeCB = NewCheckBox(mGroupBox7, AppTexts::kLabelHIdeMe(), true);
    Place(mCaptureHideMeCB, QStringLiteral("CaptureHideMeCB"), mGroupBox7, QRect(138, 136, 125, 20),
          L | T, 31);
    connect(mCaptureHideMeCB, &QCheckBox::toggled, this,
            Guarded([this] { CaptureHideMeCB_Action(); }));

    // Starts off, unlike the timestamp and hide boxes beside it, so a capture keeps its size
    // unless this is chosen.
    mCaptureResizeCB = NewCheckBox(mGroupBox7, AppTexts::kLabelResizeToHalf(), false);
    Place(mCaptureResizeCB, QStringLiteral("CaptureResizeCB"), mGroupBox7, QRect(289, 136, 193, 20),
          L | T, 32);
    connect(mCaptureResizeCB, &QCheckBox::toggled, this,
            Guarded([this] { CaptureResizeCB_Action(); }));

    CreateSaveButton(kPanelCapture, 35);

    // A child of the panel, although it stands inside the group box's area.
    mCaptureWithDontShadowCB = NewCheckBox(capture, AppTexts::kDontCaptureShadow(), true);
    // Disabled but checked. CaptureButton_Action reads only whether the box is checked, so its
    // value counts in a capture even while the user cannot change it.
    mCaptureWithDontShadowCB->setEnabled(false);
    Place(mCaptureWithDontShadowCB, QStringLiteral("CaptureWithDontShadowCB"), capture,
          QRect(250, 108, 257, 20), L | T, 36);
    connect(mCaptureWithDontShadowCB, &QCheckBox::toggled, this,
            Guarded([this] { CaptureWithDontShadowCB_Action(); }));

    // Created hidden. For an upload CaptureButton_Action sets its maximum to 0, which keeps it a
    // busy indicator, and then shows it.
    mCautureProgress = NewBusyBar(capture);
    Place(mCautureProgress, QStringLiteral("CautureProgress"), capture, QRect(25, 278, 346, 20),
          L | R | B, 19);

    QWidget* images = mPanelPages[kPanelImages];
    // Made at the end of this pass because pass 2 begins with controls that take it as their
    // parent.
    mGroupBox4 = NewGroupBox(images);
    Place(mGroupBox4, QStringLiteral("GroupBox4"), images, QRect(25, 25, 490, 241), L | T | R | B,
          0);
}

// Pass 2: the Images panel's controls, Save button 6, the PDF panel's group
// box and its first label.
void Preferences::_CreateControls2() {
    // This list is the field's actual text. The next field has a similar looking list as a cue
    // only, so it starts empty.
    mExtensionsField = NewField(mGroupBox4, QStringLiteral("jpg,jpeg,gif,png,bmp,tiff,psd"));
    Place(mExtensionsField, QStringLiteral("ExtensionsField"), mGroupBox4, QRect(142, 45, 353, 22),
          L | T | R, 0);
    connect(mExtensionsField, &QLineEdit::textChanged, this,
            Guarded([this] { ExtensionsField_TextChange(); }));

    mConvertFromField = NewField(mGroupBox4, QString(), QStringLiteral("psd,bmp,tiff"));
    Place(mConvertFromField, QStringLiteral("ConvertFromField"), mGroupBox4,
          QRect(142, 80, 176, 22), L | T, 5);
    connect(mConvertFromField, &QLineEdit::textChanged, this,
            Guarded([this] { ConvertFromField_TextChange(); }));

    mExtensionsLabel = NewLabel(mGroupBox4, AppTexts::kLabelExtensions());
    Place(mExtensionsLabel, QStringLiteral("ExtensionsLabel"), mGroupBox4, QRect(38, 46, 98, 20),
          L | T, 7);
    mConvertFromLabel = NewLabel(mGroupBox4, AppTexts::kLabelConvertFrom());
    Place(mConvertFromLabel, QStringLiteral("ConvertFromLabel"), mGroupBox4, QRect(38, 81, 98, 20),
          L | T, 8);
    mConvertToLabel = NewLabel(mGroupBox4, AppTexts::kLabelConvertTo());
    // Three controls share this row: the source field ends at 142 + 176 = 318, this label runs
    // from 319 to 402, and the menu begins at 408. Widening one of them means moving the others.
    Place(mConvertToLabel, QStringLiteral("ConvertToLabel"), mGroupBox4, QRect(319, 81, 83, 20),
          L | T, 10);
    mReductionLabel = NewLabel(mGroupBox4, AppTexts::kLabelReduction());
    Place(mReductionLabel, QStringLiteral("ReductionLabel"), mGroupBox4, QRect(38, 124, 98, 20),
          L | T, 11);

    // Starts off. The row's size field is created empty with 500 as a cue, so checking this box
    // alone does not supply a number.
    mReductionCB = NewCheckBox(mGroupBox4, AppTexts::kLabelAutomaticallyReduced(), false);
    Place(mReductionCB, QStringLiteral("ReductionCB"), mGroupBox4, QRect(142, 124, 218, 20), L | T,
          15);
    connect(mReductionCB, &QCheckBox::toggled, this, Guarded([this] { ReductionCB_Action(); }));

    mThumbnailLabel = NewLabel(mGroupBox4, AppTexts::kLabelThumbnail());
    Place(mThumbnailLabel, QStringLiteral("ThumbnailLabel"), mGroupBox4, QRect(38, 189, 98, 20),
          L | T, 13);

    mThumbnailCB = NewCheckBox(mGroupBox4, AppTexts::kLabelCreateThumbnail(), false);
    Place(mThumbnailCB, QStringLiteral("ThumbnailCB"), mGroupBox4, QRect(142, 189, 218, 20), L | T,
          45);
    connect(mThumbnailCB, &QCheckBox::toggled, this, Guarded([this] { ThumbnailCB_Action(); }));

    mReductionSizeField = NewField(mGroupBox4, QString(), QStringLiteral("500"));
    FourDigits(mReductionSizeField);
    // The size row reads from left to right as check box to 360, field from 363 to 426 and "px"
    // from 428. The thumbnail row further down repeats these positions at top 188.
    Place(mReductionSizeField, QStringLiteral("ReductionSizeField"), mGroupBox4,
          QRect(363, 123, 63, 22), L | T, 20);
    connect(mReductionSizeField, &QLineEdit::textChanged, this,
            Guarded([this] { ReductionSizeField_TextChange(); }));

    mThumbnailSizeField = NewField(mGroupBox4, QString(), QStringLiteral("200"));
    FourDigits(mThumbnailSizeField);
    Place(mThumbnailSizeField, QStringLiteral("ThumbnailSizeField"), mGroupBox4,
          QRect(363, 188, 63, 22), L | T, 50);
    connect(mThumbnailSizeField, &QLineEdit::textChanged, this,
            Guarded([this] { ThumbnailSizeField_TextChange(); }));

    mThumbnailPxLabel = NewLabel(mGroupBox4, QStringLiteral("px"));
    Place(mThumbnailPxLabel, QStringLiteral("ThumbnailPxLabel"), mGroupBox4,
          QRect(428, 190, 19, 20), L | T, 17);
    mReductionPxLabel = NewLabel(mGroupBox4, QStringLiteral("px"));
    Place(mReductionPxLabel, QStringLiteral("ReductionPxLabel"), mGroupBox4,
          QRect(428, 124, 19, 20), L | T, 18);

    // The thumbnail and reduction rows share their group box but are two
    // separate exclusive groups.
    QButtonGroup* thumbnailGroup = NewExclusiveGroup(this);
    // The left edge, caption and keyboard place vary, while top, width and height are fixed for
    // the row. The lefts 142, 209 and 280 return in the reduction row and on the PDF panel, so the
    // columns line up.
    auto makeThumbnail = [this, thumbnailGroup](int index, const QString& caption, int left,
                                                int tab) {
        AddRadioMember(mThumbnailRB, thumbnailGroup, "ThumbnailRB", index, caption, mGroupBox4,
                       QRect(left, 218, 73, 20), tab, &Preferences::ThumbnailRB_Action);
    };
    makeThumbnail(0, AppTexts::kLabelWidth(), 142, 55);
    makeThumbnail(1, AppTexts::kLabelHeight(), 209, 60);
    makeThumbnail(2, AppTexts::kLabelAuto(), 280, 65);

    mThumbDimensionLabel = NewLabel(mGroupBox4, AppTexts::kLabelDimension());
    Place(mThumbDimensionLabel, QStringLiteral("ThumbDimensionLabel"), mGroupBox4,
          QRect(38, 218, 98, 20), L | T, 26);

    // A disabled sunken line from 45 to 495 that takes no input. The tops 114 and 179 set the
    // reduction block apart from the conversion row above it and the thumbnail block below it.
    auto makeSeparator = [this](const QString& name, int top, int tab) {
        auto* line = new QFrame(mGroupBox4);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setEnabled(false);
        Place(line, name, mGroupBox4, QRect(45, top, 450, 4), L | T, tab);
        return line;
    };
    mSeparator1 = makeSeparator(QStringLiteral("Separator1"), 179, 27);
    mSeparator2 = makeSeparator(QStringLiteral("Separator2"), 114, 28);

    // Offers three target formats; the PDF panel's menu has only png and jpeg.
    mConvertToMenu = NewPopup(
        mGroupBox4, {QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("gif")}, 0);
    Place(mConvertToMenu, QStringLiteral("ConvertToMenu"), mGroupBox4, QRect(408, 80, 87, 20),
          L | T, 10);
    connect(mConvertToMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { ConvertToMenu_Change(); }));

    mDimensionLabel = NewLabel(mGroupBox4, AppTexts::kLabelDimension());
    Place(mDimensionLabel, QStringLiteral("DimensionLabel"), mGroupBox4, QRect(38, 153, 98, 20),
          L | T, 25);

    // Created in the order 2, 1, 0.
    QButtonGroup* reductionGroup = NewExclusiveGroup(this);
    auto makeReduction = [this, reductionGroup](int index, const QString& caption, int left,
                                                int tab) {
        AddRadioMember(mReductionRB, reductionGroup, "ReductionRB", index, caption, mGroupBox4,
                       QRect(left, 153, 73, 20), tab, &Preferences::ReductionRB_Action);
    };
    // Creation runs backwards, yet the keyboard numbers 30, 35 and 40 follow the row from left to
    // right, and each member still lands at its own index in the array.
    makeReduction(2, AppTexts::kLabelAuto(), 280, 40);
    makeReduction(1, AppTexts::kLabelHeight(), 209, 35);
    makeReduction(0, AppTexts::kLabelWidth(), 142, 30);

    // Frames of the two radio rows; never shown.
    mGroupBox5 = NewGroupBox(mGroupBox4);
    // A child hidden explicitly stays hidden when its parent is shown, so this needs no repeating
    // each time the panel appears.
    mGroupBox5->setVisible(false);
    Place(mGroupBox5, QStringLiteral("GroupBox5"), mGroupBox4, QRect(49, 148, 308, 30), L | T, 30);
    mGroupBox6 = NewGroupBox(mGroupBox4);
    mGroupBox6->setVisible(false);
    Place(mGroupBox6, QStringLiteral("GroupBox6"), mGroupBox4, QRect(49, 213, 308, 30), L | T, 31);

    QWidget* images = mPanelPages[kPanelImages];
    // A child of the page although it lies within the group box's area of 25 to 515 by 25 to 266.
    // Qt stacks later siblings on top, so it has to be created after the group box to stay visible
    // and clickable.
    mThumbnailSquareCB = NewCheckBox(images, AppTexts::kLabelConvertToSquare(), false);
    Place(mThumbnailSquareCB, QStringLiteral("ThumbnailSquareCB"), images, QRect(361, 218, 147, 20),
          L | T, 67);
    connect(mThumbnailSquareCB, &QCheckBox::toggled, this,
            Guarded([this] { ThumbnailSquareCB_Action(); }));

    CreateSaveButton(kPanelPDF, 30);
    QWidget* pdf = mPanelPages[kPanelPDF];

    // Created here for the label below and for pass 3, which puts the rest of the PDF controls
    // into it.
    mGroupBox8 = NewGroupBox(pdf);
    Place(mGroupBox8, QStringLiteral("GroupBox8"), pdf, QRect(25, 25, 490, 241), L | T | R | B, 0);

    mPDFConvertToLabel = NewLabel(mGroupBox8, AppTexts::kLabelPDFConvert());
    Place(mPDFConvertToLabel, QStringLiteral("PDFConvertToLabel"), mGroupBox8,
          QRect(38, 144, 98, 20), L | T, 4);
}

// Pass 3: the rest of the PDF panel, Save button 7, the Entry panel's inner
// tab panel and its first controls.
void Preferences::_CreateControls3() {
    mPDFThumbnailLabel = NewLabel(mGroupBox8, AppTexts::kLabelThumbnail());
    Place(mPDFThumbnailLabel, QStringLiteral("PDFThumbnailLabel"), mGroupBox8,
          QRect(38, 46, 98, 20), L | T, 7);

    // Starts off, set before the handler is connected. It is the first stop in this panel's
    // keyboard order.
    mPDFThumbnailCB = NewCheckBox(mGroupBox8, AppTexts::kLabelCreatePDFThumbnail(), false);
    Place(mPDFThumbnailCB, QStringLiteral("PDFThumbnailCB"), mGroupBox8, QRect(142, 46, 218, 20),
          L | T, 0);
    connect(mPDFThumbnailCB, &QCheckBox::toggled, this,
            Guarded([this] { PDFThumbnailCB_Action(); }));

    mPDFThumbnailSizeField = NewField(mGroupBox8, QString(), QStringLiteral("200"));
    // Same limit as the image sizes: nothing or up to four digits, with 200 shown only as a cue.
    FourDigits(mPDFThumbnailSizeField);
    Place(mPDFThumbnailSizeField, QStringLiteral("PDFThumbnailSizeField"), mGroupBox8,
          QRect(142, 78, 63, 22), L | T, 5);
    connect(mPDFThumbnailSizeField, &QLineEdit::textChanged, this,
            Guarded([this] { PDFThumbnailSizeField_TextChange(); }));

    mPDFThumbnailPxLabel = NewLabel(mGroupBox8, QStringLiteral("px"));
    Place(mPDFThumbnailPxLabel, QStringLiteral("PDFThumbnailPxLabel"), mGroupBox8,
          QRect(207, 80, 19, 20), L | T, 11);

    // A group of its own keeps this choice apart from the image rows, although the three rows
    // carry the same captions and use the same kind of index: 0 for width, 1 for height and 2 for
    // auto.
    QButtonGroup* dimensionGroup = NewExclusiveGroup(this);
    auto makeDimension = [this, dimensionGroup](int index, const QString& caption, int left,
                                                int tab) {
        AddRadioMember(mPDFThumbnailRB, dimensionGroup, "PDFThumbnailRB", index, caption,
                       mGroupBox8, QRect(left, 112, 73, 20), tab,
                       &Preferences::PDFThumbnailRB_Action);
    };
    makeDimension(0, AppTexts::kLabelWidth(), 142, 10);
    makeDimension(1, AppTexts::kLabelHeight(), 209, 15);
    makeDimension(2, AppTexts::kLabelAuto(), 280, 20);

    mPDFThumbDimensionLabel = NewLabel(mGroupBox8, AppTexts::kLabelDimension());
    Place(mPDFThumbDimensionLabel, QStringLiteral("PDFThumbDimensionLabel"), mGroupBox8,
          QRect(38, 112, 98, 20), L | T, 16);

    mPDFConvertToMenu = NewPopup(mGroupBox8, {QStringLiteral("png"), QStringLiteral("jpeg")}, 0);
    Place(mPDFConvertToMenu, QStringLiteral("PDFConvertToMenu"), mGroupBox8,
          QRect(142, 143, 87, 20), L | T, 25);
    connect(mPDFConvertToMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { PDFConvertToMenu_Change(); }));

    mGroupBox9 = NewGroupBox(mGroupBox8);
    // Hidden for good like the two frames on the Images panel; it would surround the dimension row
    // at top 112.
    mGroupBox9->setVisible(false);
    Place(mGroupBox9, QStringLiteral("GroupBox9"), mGroupBox8, QRect(49, 107, 308, 30), L | T, 25);

    mPDFSizeThumbnailLabel = NewLabel(mGroupBox8, AppTexts::kLabelPDFThumbnailSize());
    Place(mPDFSizeThumbnailLabel, QStringLiteral("PDFSizeThumbnailLabel"), mGroupBox8,
          QRect(38, 79, 98, 20), L | T, 26);

    // Here the box is a child of the group box, unlike its counterpart on the Images panel, so the
    // order of creation does not decide whether it can be seen.
    mPDFThumbnailSquareCB = NewCheckBox(mGroupBox8, AppTexts::kLabelConvertToSquare(), false);
    Place(mPDFThumbnailSquareCB, QStringLiteral("PDFThumbnailSquareCB"), mGroupBox8,
          QRect(249, 79, 147, 20), L | T, 7);
    connect(mPDFThumbnailSquareCB, &QCheckBox::toggled, this,
            Guarded([this] { PDFThumbnailSquareCB_Action(); }));

    CreateSaveButton(kPanelEntry, 50);
    QWidget* entry = mPanelPages[kPanelEntry];

    // The Entry panel's own tabs: Settings (0) and Template (1).
    mEditorPanel = new QTabWidget(entry);
    // The order of the captions fixes the tab numbers. Later code fetches the pages with widget(0)
    // and widget(1), so a tab added in front would shift the controls to the wrong page. The pages
    // have no parent until addTab takes them over.
    for (const QString& caption : {AppTexts::kLabelSettings(), AppTexts::kLabelTemplate()}) {
        auto* page = new QWidget;
        mEditorPanel->addTab(page, caption);
        page->installEventFilter(this);
    }
    mEditorPanel->setCurrentIndex(0);
    Place(mEditorPanel, QStringLiteral("EditorPanel"), entry, QRect(25, 8, 490, 257), L | T | R | B,
          41);
    // The parent of a tab's page is the stack inside the tab widget, which QTabWidget does not
    // offer directly. It gets the window's event filter as well as the two pages.
    if (QWidget* pages = mEditorPanel->widget(0)->parentWidget()) {
        pages->installEventFilter(this);
    }
    QWidget* settings = mEditorPanel->widget(0);

    mUploadWithEntryLabel = NewLabel(settings, AppTexts::kLabelUploadWith());
    // Controls on a tab use content coordinates too, even though they lie inside the tab widget
    // and its page. The tab widget starts at 25, 8, so positions cannot be read as offsets from
    // its corner.
    Place(mUploadWithEntryLabel, QStringLiteral("UploadWithEntryLabel"), settings,
          QRect(38, 79, 98, 20), L | T, 8);

    mUploadWithEntryCB = NewCheckBox(settings, AppTexts::kLabelUploadWithEntry(), true);
    Place(mUploadWithEntryCB, QStringLiteral("UploadWithEntryCB"), settings,
          QRect(142, 79, 303, 20), L | T, 0);
    connect(mUploadWithEntryCB, &QCheckBox::toggled, this,
            Guarded([this] { UploadWithEntryCB_Action(); }));

    mEntryButton = NewIconButton(settings, NewEntryIcon(), 32);
    Place(mEntryButton, QStringLiteral("EntryButton"), settings, QRect(455, 42, 45, 45), T | R, 5);
    connect(mEntryButton, &QToolButton::clicked, this, Guarded([this] { EntryButton_Action(); }));

    // The captions "Markdown" and "HTML" are fixed texts in every language.
    QButtonGroup* formatGroup = NewExclusiveGroup(this);
    // The lambda holds settings as a copied pointer, because that variable is local to this pass
    // and not a member of the window.
    auto makeFormat = [this, formatGroup, settings](int index, const QString& caption,
                                                    const QRect& design, int tab) {
        AddRadioMember(mDeployTextFormatRB, formatGroup, "DeployTextFormatRB", index, caption,
                       settings, design, tab, &Preferences::DeployTextFormatRB_Action);
    };
    makeFormat(0, QStringLiteral("Markdown"), QRect(142, 169, 91, 20), 25);
    makeFormat(1, QStringLiteral("HTML"), QRect(232, 169, 72, 20), 30);

    mFileFormatLabel1 = NewLabel(settings, AppTexts::kLabeTextFormat());
    Place(mFileFormatLabel1, QStringLiteral("FileFormatLabel1"), settings, QRect(20, 169, 116, 20),
          L | T, 18);
    mFormatLabel1 = NewLabel(settings, AppTexts::kDefaultStatus());
    Place(mFormatLabel1, QStringLiteral("FormatLabel1"), settings, QRect(274, 169, 124, 20), L | T,
          20);

    // Starts on the first row, draft. The rows are translated captions, so the texts differ
    // between languages while the order stays the same.
    mDefaultStatusMenu = NewPopup(
        settings, {AppTexts::kStatusDraft(), AppTexts::kStatusPublish(), AppTexts::kStatusFuture()},
        0);
    Place(mDefaultStatusMenu, QStringLiteral("DefaultStatusMenu"), settings,
          QRect(403, 169, 97, 20), L | T | R, 35);
    connect(mDefaultStatusMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { DefaultStatusMenu_Change(); }));

    mFileFormatLabel = NewLabel(settings, AppTexts::kLabelFileFormat());
    Place(mFileFormatLabel, QStringLiteral("FileFormatLabel"), settings, QRect(37, 139, 98, 20),
          L | T, 23);

    // The rows include the leading dot, so the chosen text is a complete extension.
    mSaveFileExtensionMenu =
        NewPopup(settings, {QStringLiteral(".json"), QStringLiteral(".md")}, 0);
    Place(mSaveFileExtensionMenu, QStringLiteral("SaveFileExtensionMenu"), settings,
          QRect(143, 138, 89, 20), L | T | R, 20);
    connect(mSaveFileExtensionMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { SaveFileExtensionMenu_Change(); }));

    // Until it stays on screen or opens it holds only its chosen row; its Open
    // handler then lists the installed fonts.
    auto* fontMenu = new FontPopup(settings);
    fontMenu->addItem(AppTexts::kListDefault());
    // Set through the local pointer because BeforePopup belongs to FontPopup, a type known only
    // inside this source file. It runs ahead of each opening of the list, so FontMenu_Open has to
    // cope with being called again.
    fontMenu->BeforePopup = [this] { FontMenu_Open(); };
    mFontMenu = fontMenu;
    Place(mFontMenu, QStringLiteral("FontMenu"), settings, QRect(142, 108, 249, 20), L | T, 10);
    connect(mFontMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { FontMenu_Change(); }));
    mFontMenu->installEventFilter(this);

    mFontLabel = NewLabel(settings, AppTexts::kLabelFont());
    Place(mFontLabel, QStringLiteral("FontLabel"), settings, QRect(38, 109, 98, 20), L | T, 26);

    // A size from the list or typed freely; a typed size is not added as a row.
    mFontBox = new QComboBox(settings);
    mFontBox->setEditable(true);
    // Without this, Qt would complete what is typed from the list: a typed 1 would be filled up to
    // 10, which gets in the way of entering a size such as 15 or 1.
    mFontBox->setCompleter(nullptr);
    mFontBox->setInsertPolicy(QComboBox::NoInsert);
    mFontBox->addItems({AppTexts::kListDefault(), QStringLiteral("9"), QStringLiteral("10"),
                        QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                        QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                        QStringLiteral("20"), QStringLiteral("24"), QStringLiteral("36"),
                        QStringLiteral("48"), QStringLiteral("72"), QStringLiteral("96"),
                        QStringLiteral("144"), QStringLiteral("288")});
    mFontBox->setCurrentIndex(0);
    Place(mFontBox, QStringLiteral("FontBox"), settings, QRect(401, 107, 99, 20), L | T, 15);
    // Listens to the text and not to the index, because a typed size such as 15 has no row and
    // might leave the index as it was.
    connect(mFontBox, &QComboBox::currentTextChanged, this, Guarded([this] { FontBox_Change(); }));

    mNewEntry = NewLabel(settings, AppTexts::kLabelNewEntry());
    Place(mNewEntry, QStringLiteral("NewEntry"), settings, QRect(38, 50, 98, 20), L | T, 36);

    mNewEntryCB = NewCheckBox(settings, AppTexts::kLabelCreteNew(), true);
    Place(mNewEntryCB, QStringLiteral("NewEntryCB"), settings, QRect(142, 50, 303, 20), L | T, 37);
    connect(mNewEntryCB, &QCheckBox::toggled, this, Guarded([this] { NewEntryCB_Action(); }));

    mFormatLabel = NewLabel(settings, AppTexts::kLabelFormat());
    // Hidden and disabled together with the text format menu made in pass 4, whose caption it is:
    // the label ends at 240 + 88 = 328 and the menu starts at 334 on the same line.
    mFormatLabel->setVisible(false);
    mFormatLabel->setEnabled(false);
    Place(mFormatLabel, QStringLiteral("FormatLabel"), settings, QRect(240, 138, 88, 20), L | T,
          38);
}

// Pass 4: the rest of the Entry panel, the eight admin-screen buttons and the
// four timers.
void Preferences::_CreateControls4() {
    // Both pages come from the tab widget built in pass 3, so this pass has to follow it.
    QWidget* settings = mEditorPanel->widget(0);
    QWidget* templates = mEditorPanel->widget(1);

    // Always "Markdown": kept for the setting it stands for, never shown.
    mTextFormatMenu = NewPopup(settings, {QStringLiteral("Markdown")}, 0);
    mTextFormatMenu->setVisible(false);
    mTextFormatMenu->setEnabled(false);
    Place(mTextFormatMenu, QStringLiteral("TextFormatMenu"), settings, QRect(334, 138, 166, 20),
          L | T | R, 39);
    connect(mTextFormatMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { TextFormatMenu_Change(); }));

    // The menu lies at 142 to 232 and the Markdown conversion box starts at 249 on the same line,
    // so the menu has little room to grow.
    mEmptyElementSuffixMenu =
        NewPopup(settings, {QStringLiteral("XHTML"), QStringLiteral("HTML")}, 0);
    Place(mEmptyElementSuffixMenu, QStringLiteral("EmptyElementSuffixMenu"), settings,
          QRect(142, 199, 90, 20), L | T, 40);
    connect(mEmptyElementSuffixMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { EmptyElementSuffixMenu_Change(); }));

    mEmptyElementSuffixLabel = NewLabel(settings, AppTexts::kLabeEmptyElementSuffix());
    Place(mEmptyElementSuffixLabel, QStringLiteral("EmptyElementSuffixLabel"), settings,
          QRect(38, 199, 98, 20), L | T, 41);

    mShowMetadataCB = NewCheckBox(settings, AppTexts::kShowMetadataCB(), true);
    Place(mShowMetadataCB, QStringLiteral("ShowMetadataCB"), settings, QRect(142, 229, 223, 20),
          L | T, 42);
    connect(mShowMetadataCB, &QCheckBox::toggled, this,
            Guarded([this] { ShowMetadataCB_Action(); }));

    mMetadataLabel = NewLabel(settings, AppTexts::kLabeMetadata());
    Place(mMetadataLabel, QStringLiteral("MetadataLabel"), settings, QRect(38, 229, 98, 20), L | T,
          43);

    // Starts on row 3, the categories tab, and not on the first row. Adding a row in front would
    // silently change which tab this number means.
    mMetaDataTabMenu = NewPopup(settings,
                                {AppTexts::kMetaExcerptShort(), AppTexts::kMetaExtendedShort(),
                                 AppTexts::kMetaKeywords(), AppTexts::kTabCategories()},
                                3);
    Place(mMetaDataTabMenu, QStringLiteral("MetaDataTabMenu"), settings, QRect(382, 228, 118, 20),
          L | T, 44);
    connect(mMetaDataTabMenu, &QComboBox::currentIndexChanged, this,
            Guarded([this] { MetaDataTabMenu_Change(); }));

    mFormatLabel11 = NewLabel(settings, AppTexts::kLabelTab());
    Place(mFormatLabel11, QStringLiteral("FormatLabel11"), settings, QRect(334, 229, 43, 20), L | T,
          45);

    // Starts off, so conversion has to be chosen. The state is set before the handler is connected
    // and does not count as an edit.
    mHTMLToMarkdownCB = NewCheckBox(settings, AppTexts::kLabelConvertToMarkdown(), false);
    Place(mHTMLToMarkdownCB, QStringLiteral("HTMLToMarkdownCB"), settings, QRect(249, 199, 247, 20),
          L | T, 46);
    connect(mHTMLToMarkdownCB, &QCheckBox::toggled, this,
            Guarded([this] { HTMLToMarkdownCB_Action(); }));

    // Its parent is the second tab's page, so it shows only while the Template tab is in front.
    // Long lines wrap at the width of the area, which is why it needs no horizontal scroll bar.
    mTemplateArea = new QPlainTextEdit(templates);
    mTemplateArea->setFont(SizedFont(font(), 12));
    mTemplateArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTemplateArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mTemplateArea->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The Tab key types a tab character into the template instead of moving on to the next
    // control.
    mTemplateArea->setTabChangesFocus(false);
    {
        // The selection is not shown while the area has no focus.
        QPalette palette = mTemplateArea->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         palette.color(QPalette::Inactive, QPalette::Base));
        // Both inactive colours have to change together. The highlight takes the background
        // colour, and the selected text takes the normal text colour; with only the first changed,
        // the text could be drawn in a light colour on a light background.
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         palette.color(QPalette::Inactive, QPalette::Text));
        mTemplateArea->setPalette(palette);
    }
    // The default text is put in before textChanged is connected, so it does not run
    // TemplateArea_TextChange as an edit would.
    mTemplateArea->setPlainText(DefaultTemplateText());
    Place(mTemplateArea, QStringLiteral("TemplateArea"), templates, QRect(25, 46, 490, 219),
          L | T | R | B, 0);
    connect(mTemplateArea, &QPlainTextEdit::textChanged, this,
            Guarded([this] { TemplateArea_TextChange(); }));

    // The admin-screen buttons, member i on panel i, created in this order.
    const int tabs[8] = {31, 16, 21, 71, 11, 37, 31, 55};
    // The index picks the page, the array slot and the entry in tabs, so the order of creation has
    // no effect on them. The second round, for example, makes member 5 on page 5 with keyboard
    // place 37.
    for (int index : {3, 5, 7, 6, 1, 0, 2, 4}) {
        QWidget* page = mPanelPages[index];
        // As with the Save buttons, the class keyword reaches the type behind the window's method
        // of the same name.
        auto* member = new class ViewButton(index, page);
        member->setToolButtonStyle(Qt::ToolButtonIconOnly);
        member->setIcon(QIcon(AdminScreenIconSmall()));
        member->setIconSize(QSize(16, 16));
        member->setToolTip(AppTexts::kViewAdminScreen());
        // The button has no caption, so the tooltip set above is its only wording.
        member->setText(QString());
        member->setFocusPolicy(Qt::NoFocus);
        // Starts disabled and does not take part in SetSaveButtonsEnabled, so it has to be enabled
        // separately from the Save buttons.
        member->setEnabled(false);
        mViewButton[index] = member;
        Place(member, QStringLiteral("ViewButton"), page, QRect(495, 275, 26, 28), R | B,
              tabs[index]);
        connect(member, &QToolButton::clicked, this, Guarded([this, member] {
                    emit ControlArrayAction(QStringLiteral("ViewButton"), member->Index);
                    ViewButton_Action(member->Index);
                }));
    }

    // The four timers; only SaveWindowSettings runs from the start.
    auto makeTimer = [this](const QString& name, int period, bool running, bool repeating) {
        auto* timer = new QTimer(this);
        timer->setObjectName(name);
        timer->setInterval(period);
        // The parameter is the opposite of Qt's flag: repeating true gives single shot false.
        timer->setSingleShot(!repeating);
        if (running) {
            // Starting before the caller connects timeout loses nothing, because a timer fires
            // only from the event loop, which does not run until this code has returned.
            timer->start();
        }
        return timer;
    };
    // Repeats every 400 ms but is idle at first. ShowPanel starts it when the Paths panel is
    // shown, so it does not run merely because the window exists.
    mSelCheck = makeTimer(QStringLiteral("SelCheck"), 400, false, true);
    connect(mSelCheck, &QTimer::timeout, this, Guarded([this] { SelCheck_Action(); }));
    // Runs from creation and fires every 12000 ms, that is, five times a minute.
    mSaveWindowSettings = makeTimer(QStringLiteral("SaveWindowSettings"), 12000, true, true);
    connect(mSaveWindowSettings, &QTimer::timeout, this,
            Guarded([this] { SaveWindowSettings_Action(); }));
    // Fires once, 700 ms after it is started, and then stays idle. Starting it again while it is
    // waiting begins the 700 ms anew, so several starts in quick succession lead to one call.
    mUploadDroppedItems = makeTimer(QStringLiteral("UploadDroppedItems"), 700, false, false);
    connect(mUploadDroppedItems, &QTimer::timeout, this,
            Guarded([this] { UploadDroppedItems_Action(); }));
    // Also a single shot, 800 ms after its start; each further run needs a new start.
    mAppResetIcon = makeTimer(QStringLiteral("AppResetIcon"), 800, false, false);
    connect(mAppResetIcon, &QTimer::timeout, this, Guarded([this] { AppResetIcon_Action(); }));
}
