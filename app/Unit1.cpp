/*
 * Builds the fixed-size main window from pixel positions, ties its controls to handler methods and
 * steers its showing, folding and closing. The constructor's order matters: signals can be
 * connected only once the controls exist, and the tab order is worked out from their positions.
 * showMainWindow runs FormShow first; if a folder came with the arguments, the first paint then
 * queues FormShown, which starts the scan. PanelExpanded says whether the list part is wanted, and
 * the window's height records which layout is in place. Closing is put off while m_running is set.
 */
#include "app/Unit1.h"

#include "app/CommandLine.h"
#include "app/Config.h"
#include "app/Icons.h"
#include "app/LineListModel.h"
#include "app/Unit2.h"
#include "catalogue/Catalogue.h"
#include "commands/ActionLog.h"
#include "commands/CommandRun.h"
#include "commands/ProgramInfo.h"
#include "platform/Dialogs.h"
#include "platform/ErrorHandler.h"
#include "platform/Strings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <tuple>

namespace {

constexpr int kClientWidth = 665;
constexpr int kExpandedHeight = 485;  // client height under the design's 513 outer
constexpr int kCollapsedHeight = 322; // client height under the design's 350 outer
// 485 - 322 = 163 pixels, the distance the bottom row travels when the list part is folded or
// unfolded.
constexpr int kCollapseShift = kExpandedHeight - kCollapsedHeight;

const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);

QFont tahoma(int pixelHeight = 11, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    // Pixels rather than points, so that the text does not grow with the screen's DPI out of the
    // fixed pixel geometry.
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Colours the text of an enabled control only: disabled, it keeps the style's grey text.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Setting the three text roles together lets one helper serve labels, buttons and check boxes,
    // which draw their text with different roles.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, colour);
    widget->setPalette(palette);
}

// The catalogue frame: separators that end its columns, and where it ends.
constexpr int kColumnEnds[] = {107, 225, 328, 415, 476, 657};
constexpr int kRightPanelLeft = 476;
constexpr int kFrameBottom = 273;

// The right edge of the catalogue column that starts at `left`: the next separator, or the frame.
int columnEnd(int left) {
    // A left edge exactly on a separator belongs to the next column: 106 gives 107, but 107 gives
    // 225. The ends must stay in ascending order for the first hit to be the nearest.
    for (int end : kColumnEnds)
        if (left < end)
            return end;
    return kClientWidth;
}

template <class W>
W* named(W* widget, const char* name) {
    // The widget comes back with its own type, so a control can be created, named and assigned in
    // one expression.
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QFrame* bevel(QWidget* parent, const char* name, QFrame::Shape shape, QRect geometry) {
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(geometry);
    return frame;
}

QLabel* label(QWidget* parent, const char* name, QPoint at, QFont font, const QColor& colour) {
    auto* l = named(new QLabel(parent), name);
    l->setFont(font);
    setTextColour(l, colour);
    l->move(at);
    return l;
}

QToolButton* pictureButton(QWidget* parent, const char* name, QRect geometry, const QIcon& icon) {
    auto* b = named(new QToolButton(parent), name);
    b->setAutoRaise(true);
    b->setIcon(icon);
    b->setIconSize(QSize(28, 28));
    b->setGeometry(geometry);
    return b;
}

QPushButton* pushButton(QWidget* parent, const char* name, QRect geometry) {
    auto* b = named(new QPushButton(parent), name);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TForm1::TForm1(QWidget* parent, DesignCaptions captions) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(commands::programTitle());
    // Qt::CustomizeWindowHint drops the default title bar set, leaving the hints listed here. A
    // maximize button is not among them, as the window has a fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(tahoma());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(kClientWidth, kExpandedHeight);
    // bindEvents looks the check boxes up by number, so buildCatalogueBoxes has to come before it.
    // setDesignTabOrder sorts by position and needs the controls placed.
    buildControls();
    buildCatalogueBoxes(captions);
    installItemHooks();
    bindEvents();
    setDesignTabOrder();
    FormCreate();
}

TForm1::~TForm1() {
    // A measuring thread reads the window's figures no more, but must end before the program.
    for (QThread* thread : std::as_const(m_sizing)) {
        // Destroying a QThread that is still running ends the program with a fatal error, so each
        // one is waited for first. The wait has no time limit; for a thread that has finished it
        // returns at once.
        thread->wait();
        delete thread;
    }
}

void TForm1::buildControls() {
    // Siblings created later lie on top, so the frames come first. Bevel1 spans the whole
    // catalogue and would otherwise cover the check boxes and take their mouse clicks.
    Bevel1 = bevel(this, "Bevel1", QFrame::Box, {4, 8, 657, 265});
    Bevel2 = bevel(this, "Bevel2", QFrame::VLine, {107, 8, 2, 265});
    Bevel3 = bevel(this, "Bevel3", QFrame::VLine, {225, 8, 2, 265});
    Bevel4 = bevel(this, "Bevel4", QFrame::VLine, {328, 8, 2, 265});
    Bevel5 = bevel(this, "Bevel5", QFrame::VLine, {415, 8, 2, 265});
    Bevel6 = bevel(this, "Bevel6", QFrame::VLine, {476, 8, 2, 265});
    Bevel9 = bevel(this, "Bevel9", QFrame::VLine, {243, 29, 2, 25});
    Bevel8 = bevel(this, "Bevel8", QFrame::HLine, {476, 47, 181, 2});
    Bevel7 = bevel(this, "Bevel7", QFrame::HLine, {479, 131, 178, 2});
    Bevel10 = bevel(this, "Bevel10", QFrame::HLine, {476, 187, 181, 2});

    Label2 = label(this, "Label2", {422, 17}, tahoma(11, true), kNavy);
    Label6 = label(this, "Label6", {483, 54}, tahoma(11, true), kMaroon);
    Button2 = pushButton(this, "Button2", {484, 73, 75, 25});
    Label4 = label(this, "Label4", {484, 104}, tahoma(11, true), palette().color(QPalette::WindowText));
    Label7 = label(this, "Label7", {481, 137}, tahoma(11, true), kMaroon);
    Button4 = pushButton(this, "Button4", {484, 156, 75, 25});
    Button1 = pushButton(this, "Button1", {574, 156, 75, 25});
    Button1->setFont(tahoma(11, true));
    setTextColour(Button1, kMaroon);
    Label8 = label(this, "Label8", {484, 196}, tahoma(11, true), kMaroon);
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setGeometry(484, 215, 101, 21);
    // The index of the chosen entry, not its text, is handed to config::write on closing, so
    // changing the order of these entries changes what that number means.
    ComboBox1->addItem(QStringLiteral("简体中文"));
    ComboBox1->addItem(QStringLiteral("English"));

    Label3 = label(this, "Label3", {45, 276}, tahoma(13, true), kMaroon);
    ListBox1Lines = new LineListModel(this);
    ListBox1 = named(new QListView(this), "ListBox1");
    ListBox1->setGeometry(45, 296, 616, 138);
    ListBox1->setModel(ListBox1Lines);
    // The view may then take one row's size for the others instead of measuring each, which keeps
    // a very long list quick to lay out.
    ListBox1->setUniformItemSizes(true);
    ListBox1->setFrameShadow(QFrame::Sunken);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SpeedButton2 = pictureButton(this, "SpeedButton2", {4, 307, 35, 35}, icons::openList());
    SpeedButton1 = pictureButton(this, "SpeedButton1", {4, 348, 35, 35}, icons::saveList());
    SpeedButton3 = pictureButton(this, "SpeedButton3", {4, 389, 35, 35}, icons::clearList());

    // Bottom-anchored row: placed for the expanded height, moved by applyPanelState.
    Label1 = label(this, "Label1", {147, 440}, tahoma(12, true), kMaroon);
    SpeedButton5 = pictureButton(this, "SpeedButton5", {45, 442, 35, 35}, icons::addToList());
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit1->setGeometry(86, 458, 257, 21);
    Button3 = pushButton(this, "Button3", {347, 456, 28, 21});
    Button3->setText(QStringLiteral("..."));
    SpeedButton4 = pictureButton(this, "SpeedButton4", {381, 442, 35, 35}, icons::deleteFiles());
    SpeedButton6 = named(new QToolButton(this), "SpeedButton6");
    SpeedButton6->setAutoRaise(true);
    SpeedButton6->setFont(tahoma(11, true));
    SpeedButton6->setGeometry(634, 442, 23, 20);
    SpeedButton6->setText(QStringLiteral("-"));
    QFont credit(QStringLiteral("Arial"));
    credit.setPixelSize(11);
    credit.setItalic(true);
    Label5 = label(this, "Label5", {488, 465}, credit, palette().color(QPalette::WindowText));
    Label5->setText(QStringLiteral("Romsweep for Linux"));
    Label5->adjustSize();
}

void TForm1::buildCatalogueBoxes(DesignCaptions captions) {
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(item.checkBox));
        box->setText(platform::toQString(item.designCaption));
        box->setGeometry(item.left, item.top, item.width, catalogue::kBoxHeight);
        // Stored under the box's own number, not its position in the catalogue. Numbers without a
        // box leave a null entry, which fitCheckBoxCaptions passes over.
        m_checkBoxes.at(item.checkBox) = box;
    }
    // Four boxes show the item's full Russian name on hover, in every interface language.
    showItemSizes();

    auto* selectAll = named(new QCheckBox(this), "CheckBox29");
    selectAll->setText(QStringLiteral("Выбрать все"));
    selectAll->setGeometry(488, 19, 121, 17);
    selectAll->setFont(tahoma(13, true));
    setTextColour(selectAll, kMaroon);
    m_checkBoxes.at(catalogue::kSelectAllBox) = selectAll;

    auto* option = named(new QCheckBox(this), "CheckBox38");
    option->setText(QStringLiteral("версия 3.06"));
    option->setGeometry(243, 39, 80, 17);
    setTextColour(option, kMaroon);
    m_checkBoxes.at(catalogue::kOptionBox) = option;
    // Bevel9 stands at x 243 from y 29 down 25 pixels, just where the option box begins at y 39.
    // That box was created later and would cover it, so the line is lifted back on top.
    Bevel9->raise();
    if (captions == DesignCaptions::Fitted)
        fitCheckBoxCaptions();
}

int captionWidth(const QCheckBox* box) {
    const QStyle* style = box->style();
    // The style's own measures are used, since indicator size and gap differ between styles. The
    // text is measured in the box's current font, so font and caption have to be set before.
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) +
           box->fontMetrics().horizontalAdvance(box->text()) + 2;
}

void TForm1::fitCheckBoxCaptions() {
    // Gives the width from the design, not the current one, so a repeated fit can also shrink a
    // box whose caption became shorter. The two numbers repeat the widths set in
    // buildCatalogueBoxes and must change with them.
    auto designWidth = [](int checkBox) {
        if (checkBox == catalogue::kSelectAllBox)
            return 121;
        if (checkBox == catalogue::kOptionBox)
            return 80;
        return catalogue::kCatalogue[*catalogue::indexOfBox(checkBox)].width;
    };
    for (int n = 1; n < int(m_checkBoxes.size()); ++n) {
        QCheckBox* box = m_checkBoxes.at(n);
        if (!box)
            continue;
        const int room = columnEnd(box->x()) - box->x();
        // The caption may widen a box up to its column's end, but never narrow it below the design
        // width. The option box at x 243 has 328 - 243 = 85 pixels of room: a caption needing 100
        // gets 85, one needing 60 leaves it at 80.
        box->resize(std::max(designWidth(n), std::min(captionWidth(box), room)), box->height());
    }
}

void TForm1::setDesignTabOrder() {
    // By design place: the catalogue column by column, each top to bottom; then the right-hand
    // panel top to bottom; then the foot left to right (the list's buttons, the list, the path
    // row), which reads its row of controls in x order although their tops differ.
    auto place = [](const QWidget* w) -> std::tuple<int, int, int, int> {
        // Grouping by the column's end instead of x keeps an indented box in its column: x 230 and
        // x 243 both give 328, and y then decides between them.
        if (w->y() < kFrameBottom && w->x() < kRightPanelLeft)
            return {0, columnEnd(w->x()), w->y(), w->x()};
        if (w->y() < kFrameBottom)
            return {1, 0, w->y(), w->x()};
        // Here x comes before y: the three list buttons at x 4 go first, by height, then ListBox1
        // and SpeedButton5 at x 45, then Edit1 at 86.
        return {2, w->x(), w->y(), 0};
    };
    QList<QWidget*> order;
    // Direct children only, so the inner widgets of the list and the combo box are left to their
    // owners. Labels and frames drop out because they take no Tab focus.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->focusPolicy() & Qt::TabFocus)
            order.append(w);
    std::stable_sort(order.begin(), order.end(),
                     [&](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
    // Each call places the second widget after the first, so the pairs have to be linked from
    // front to back for the chain to hold.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TForm1::bindEvents() {
    // Signal arguments, such as the new state from toggled or the index from activated, are
    // dropped here. The handlers take no parameters and have to read the control itself.
    auto bind = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this, [this, handler] { platform::runHandler([&] { (this->*handler)(); }); });
    };
    bind(SpeedButton6, &QToolButton::clicked, &TForm1::SpeedButton6Click);
    bind(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    // activated is sent for a choice by the user, not when code sets the current index, so
    // restoring a language does not run this handler through the signal.
    bind(ComboBox1, &QComboBox::activated, &TForm1::ComboBox1Change);
    bind(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    bind(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    bind(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    // A change of state runs these handlers whether the user or the program made it.
    bind(CheckBox(catalogue::kOviMapsBox), &QCheckBox::toggled, &TForm1::CheckBox9Click);
    bind(CheckBox(catalogue::kSelectAllBox), &QCheckBox::toggled, &TForm1::CheckBox29Click);
    bind(SpeedButton1, &QToolButton::clicked, &TForm1::SpeedButton1Click);
    bind(SpeedButton2, &QToolButton::clicked, &TForm1::SpeedButton2Click);
    bind(SpeedButton3, &QToolButton::clicked, &TForm1::SpeedButton3Click);
    bind(SpeedButton4, &QToolButton::clicked, &TForm1::SpeedButton4Click);
    bind(SpeedButton5, &QToolButton::clicked, &TForm1::SpeedButton5Click);
    // Which listed files other programs need depends on the ticks: their own items' files
    // are theirs to remove.
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        connect(CheckBox(item.checkBox), &QCheckBox::toggled, this, &TForm1::showProtectedLinesSoon);
}

bool TForm1::isTicked(int checkBox) const {
    return CheckBox(checkBox)->isChecked();
}

void TForm1::setTicked(int checkBox, bool ticked) {
    // toggled is emitted only if the state really changes, and the handlers bound to it have run
    // by the time this returns.
    CheckBox(checkBox)->setChecked(ticked);
}

void TForm1::FormCreate() {
    // Connecting a signal does not fire it, so the handler is run once by hand to bring the window
    // in line with the box's starting state.
    CheckBox9Click();
}

void TForm1::showMainWindow(const QStringList& arguments) {
    bool shownToFollow = false;
    // The flag stays false unless FormShow returns true, so a handler that ends early leaves no
    // scan pending.
    platform::runHandler([&] { shownToFollow = FormShow(arguments); });
    // Centre on the whole desktop at the current height.
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    // Two 1920x1080 screens side by side have their centre at (1919, 539), so an expanded window
    // of 665x485 moves to (1587, 297). If no screen is known, the placement is left to the window
    // system.
    if (!desktop.isEmpty())
        move(desktop.center() - QPoint(width() / 2, height() / 2));
    // Set before show, because the first paint is what uses it up.
    m_shownPending = shownToFollow;
    show();
}

void TForm1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!m_shownPending)
        return;
    // Cleared before the call is queued, so the paints that follow do not queue FormShown again.
    m_shownPending = false;
    // Queued, so the window's first picture is finished and on screen before the scan.
    m_shownQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag covers only the time between the paint and this call; it is already down
            // while FormShown runs.
            m_shownQueued = false;
            platform::runHandler([this] { FormShown(); });
        },
        Qt::QueuedConnection);
}

bool TForm1::FormShow(const QStringList& arguments) {
    Lang();
    const std::optional<QString> folder = firmwareFolderFromArguments(arguments);
    // With a folder given, the warning about unfinished commands waits for FormShown, when the
    // window is on screen. Without one it comes here, ahead of m_form2, whose exec blocks until
    // that dialog is closed; no FormShown follows then.
    if (folder) {
        Edit1->setText(*folder);
        return true;
    }
    warnOfUnfinishedCommands();
    if (m_form2)
        m_form2->exec();
    return false;
}

void TForm1::FormShown() {
    warnOfUnfinishedCommands();
    CheckApps();
}

void TForm1::warnOfUnfinishedCommands() {
    QStringList notices;
    for (const commands::UnfinishedCommand& command : commands::unfinishedCommands(locations().log))
        notices.append(commands::unfinishedNotice(command));
    // The notices share one box, a line each, so several unfinished commands need only one answer;
    // with none, no box appears.
    if (!notices.isEmpty())
        platform::dialogs().error(notices.join(QLatin1Char('\n')));
}

void TForm1::SpeedButton6Click() {
    PanelExpanded = !PanelExpanded;
    applyPanelState();
}

void TForm1::applyPanelState() {
    // The height tells which layout the controls are in now, while PanelExpanded tells which is
    // wanted. Comparing the two keeps a repeated call in the same state from moving the bottom row
    // twice.
    const bool wasExpanded = height() == kExpandedHeight;
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(SpeedButton2),
                       static_cast<QWidget*>(SpeedButton3), static_cast<QWidget*>(ListBox1),
                       static_cast<QWidget*>(Label3)})
        w->setVisible(PanelExpanded);
    if (wasExpanded != PanelExpanded) {
        // Folding moves Edit1 from y 458 to 295, and unfolding brings it back to 458.
        const int shift = PanelExpanded ? kCollapseShift : -kCollapseShift;
        for (QWidget* w :
             {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Button3),
              static_cast<QWidget*>(SpeedButton4), static_cast<QWidget*>(SpeedButton5),
              static_cast<QWidget*>(SpeedButton6), static_cast<QWidget*>(Label5)})
            w->move(w->x(), w->y() + shift);
    }
    // Comes after the move, since the old height is what showed that a move was due.
    setFixedSize(kClientWidth, PanelExpanded ? kExpandedHeight : kCollapsedHeight);
    SpeedButton6->setText(PanelExpanded ? QStringLiteral("-") : QStringLiteral("+"));
}

void TForm1::Button3Click() {
    Edit1->setText(OpenFolderDlg());
    CheckApps();
}

QString TForm1::OpenFolderDlg() {
    return platform::dialogs().pickFolder(MsgSpecifyDirectory);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (m_running) {
        // Removing temp now would cut a backup short: wait for the command, saying so, then
        // close. The window stays responsive so its report can show.
        event->ignore();
        setWindowTitle(commands::programTitle() +
                       QStringLiteral(" - waiting for the archivers to finish..."));
        // Disabling the window stops further input, but its events are still handled.
        setEnabled(false);
        // This close event is used up, so the wish to close is kept for when the command has
        // ended.
        m_closeWhenIdle = true;
        return;
    }
    // A window can get more than one close event; the flag lets FormClose write the settings only
    // once.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    event->accept();
}

void TForm1::FormClose() {
    // A config.ini that cannot be written is reported, and closing goes on.
    platform::runHandler([this] { config::write(Edit1->text(), PanelExpanded, ComboBox1->currentIndex()); });
    // Staging is not removed here: each Backup removes its own folder when it ends, and the
    // folders beside it belong to other runs (a command-line backup at work).
}
