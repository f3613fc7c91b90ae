/*
 * Builds Form1, the main window: a fixed-size white form whose controls are created under their
 * designed names. The constructor sets up the dialog host, creates the controls, positions them
 * from the layout table, and only then connects the shell and file-list handlers. ApplyLayout
 * finds each control through its objectName, so the names set by Named must match the layout
 * table's entries. eventFilter hands control events first to the file-list filter, then to the
 * shell filter. The remaining methods manage the window's pointer and its position on screen.
 */
#include "shell/form1.h"

#include "platform/progress_bar.h"
#include "shell/form1_layout.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTreeWidget>

namespace {

inline constexpr char kListToolTip[] =
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
    "window to reveal full names.";

QFont ArialBold(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The name returned here is the one ApplyLayout and findChild look up, and the widget pointer is
// passed through for assignment.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The client size is given in twips and converted by layout::Pixels.
    setFixedSize(layout::Pixels(layout::kClientWidthTwips), layout::Pixels(layout::kClientHeightTwips));
    setFont(ArialBold(9));
    // Without auto-fill, the white window color set in the palette would not be painted.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // Dialogs is set before the controls and handlers exist, so handlers wired later can rely on
    // it.
    Dialogs = dialogs::RealDialogs(this);
    BuildControls();
    // ApplyLayout must follow BuildControls, because it looks up the controls that BuildControls
    // named.
    ApplyLayout();
    WireShellHandlers();
    WireFileListHandlers();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A filter that returns true consumes the event, so the shell filter and QWidget never see it.
    if (FilterFileListEvent(watched, event)) return true;
    if (FilterShellEvent(watched, event)) return true;
    return QWidget::eventFilter(watched, event);
}

void Form1::BuildControls() {
    Frame3 = Named(new QGroupBox(QStringLiteral("JPG Image Quality"), this), "Frame3");
    Slider1 = Named(new QSlider(Qt::Horizontal, Frame3), "Slider1");
    // The quality runs from 1 to 100 and starts at 85; arrow keys step by 1, page keys by 5.
    Slider1->setRange(1, 100);
    Slider1->setValue(85);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(5);

    Creator = Named(new QLabel(this), "Creator");
    PushButton7 = Named(new QPushButton(QStringLiteral("Help"), this), "PushButton7");
    CommonDialog1 = Named(new QObject(this), "CommonDialog1");

    ListView1 = Named(new QTreeWidget(this), "ListView1");
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({QStringLiteral("Image File(s)")});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->header()->setStretchLastSection(false);
    // The column is 7000 twips wide, which the list's tooltip describes as being revealed by
    // moving the divider.
    ListView1->setColumnWidth(0, layout::Pixels(7000));
    ListView1->setToolTip(QString::fromLatin1(kListToolTip));

    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    // The bar's caption goes through progress::SetText, not QProgressBar's own format.
    progress::SetText(ProgressBar1, QStringLiteral("Progress Bar"));

    PushButton1 = Named(new QPushButton(QStringLiteral("Add Image File(s)"), this), "PushButton1");
    PushButton3 = Named(new QPushButton(QStringLiteral("Add All Image File(s) In Folder"), this), "PushButton3");
    PushButton2 = Named(new QPushButton(QStringLiteral("Start Converting"), this), "PushButton2");
    PushButton4 = Named(new QPushButton(QStringLiteral("Clear List"), this), "PushButton4");
    PushButton5 = Named(new QPushButton(QStringLiteral("Load Sample/Example Files"), this), "PushButton5");

    Frame1 = Named(new QGroupBox(QStringLiteral("Save Option"), this), "Frame1");
    Option2 = Named(new QRadioButton(QStringLiteral("Save results in folder of original file"), Frame1), "Option2");
    Option1 = Named(new QRadioButton(QStringLiteral("Save results to this folder:"), Frame1), "Option1");
    // Saving to the named folder is the starting choice.
    Option1->setChecked(true);
    Frame2 = Named(new QFrame(Frame1), "Frame2");
    Frame2->setFrameShape(QFrame::StyledPanel);
    Text1 = Named(new QLineEdit(Frame2), "Text1");
    PushButton6 = Named(new QPushButton(QStringLiteral("..."), Frame2), "PushButton6");
    SkinFramework1 = Named(new QObject(this), "SkinFramework1");

    // Every push button, "..." and Help included, gets the 11.25-point bold Arial instead of the
    // window's 9-point font.
    const QFont buttonFont = ArialBold(11.25);
    for (QPushButton* button : {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5,
                                PushButton6, PushButton7})
        button->setFont(buttonFont);

    // In this method only "Start Converting" is connected; its handler is PushButton2_Click.
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
}

void Form1::ApplyLayout() {
    QList<QPair<int, QWidget*>> tabOrder;
    for (const layout::ControlLayout& control : layout::kControls) {
        QWidget* widget = findChild<QWidget*>(QString::fromLatin1(control.name));
        // Every entry in layout::kControls must name a control that BuildControls created.
        Q_ASSERT(widget);
        widget->setGeometry(layout::Pixels(control.left), layout::Pixels(control.top),
                            layout::Pixels(control.width), layout::Pixels(control.height));
        widget->setProperty("tabIndex", control.tabIndex);
        tabOrder.append({control.tabIndex, widget});
    }
    // Tab order follows tabIndex, not the table's order or the creation order.
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QWidget* previous = nullptr;
    for (const auto& [index, widget] : tabOrder) {
        // Controls that take no focus (labels, frames, group boxes) are skipped, so the chain
        // links the neighbouring focusable controls.
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// WA_SetCursor is set only while a cursor is set on the window, so after SetDefaultPointer the
// window is never busy.
bool Form1::IsBusy() const { return testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::WaitCursor; }

void Form1::SetHourglass() { setCursor(Qt::WaitCursor); }

void Form1::SetDefaultPointer() { unsetCursor(); }

void Form1::CenterOnScreen() {
    // A window that is not yet on a screen is centred on the primary screen; without any screen
    // nothing moves.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Frame geometry includes the title bar, so the whole window is centred within the screen's
    // available area.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
