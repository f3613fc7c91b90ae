// The window at twice the pixel density (QT_SCALE_FACTOR=2, as on a high-DPI screen), with the
// default skin: every control keeps its designed place in proportion and every caption is drawn
// whole. Keeps a screenshot in the test artefacts.

#include "shell/form1.h"
#include "shell/form1_layout.h"
#include "support/shell_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

inline constexpr qreal kScale = 2;

QImage Grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The ink of text drawn whole, in device pixels, on a device of the window's density.
QSize InkOfText(const QString& text, const QFont& font) {
    QImage canvas(QSize(2000, 200), QImage::Format_RGB32);
    canvas.setDevicePixelRatio(kScale);
    canvas.fill(Qt::white);
    QImage blank = canvas;
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(20, 50), text);
    }
    return testsupport::ChangedArea(blank, canvas).size();
}

}  // namespace

class TestHighDpiX11 : public QObject {
    Q_OBJECT

private slots:
    void layoutAndCaptionsAtTwiceTheDensity() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under xvfb-run)");
        testsupport::IsolatedTemp temp;
        testsupport::IsolatedSettings store;
        testsupport::ScriptedDialogs dialogs;
        Form1 form;
        const QString programFolder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
        testsupport::LoadForm(form, dialogs, programFolder);
        QCOMPARE(dialogs.shownBoxes.size(), 0);
        QVERIFY2(!form.styleSheet().isEmpty(), "the default skin was not applied");
        form.CenterOnScreen();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.devicePixelRatioF(), kScale);

        // In proportion: the designed places in window units, twice the pixels on the screen.
        QCOMPARE(form.size(), QSize(layout::Pixels(layout::kClientWidthTwips), layout::Pixels(layout::kClientHeightTwips)));
        const QImage window = Grab(&form);
        QCOMPARE(window.size(), form.size() * kScale);
        QVERIFY(window.save(testsupport::ArtefactsDir() + QStringLiteral("/main_window_scale2.png")));
        for (const layout::ControlLayout& control : layout::kControls) {
            auto* widget = form.findChild<QWidget*>(QString::fromLatin1(control.name));
            QVERIFY2(widget, control.name);
            QCOMPARE(widget->geometry(), QRect(layout::Pixels(control.left), layout::Pixels(control.top),
                                               layout::Pixels(control.width), layout::Pixels(control.height)));
            if (widget != form.Creator)
                QCOMPARE(Grab(widget).size(), widget->size() * kScale);
        }

        // Whole captions: the ink that a caption adds to its control is as wide and as tall as
        // the caption drawn freely in the same font.
        const QList<QWidget*> captioned{form.PushButton1, form.PushButton2, form.PushButton3, form.PushButton4,
                                        form.PushButton5, form.PushButton6, form.PushButton7, form.Option1,
                                        form.Option2, form.Frame1, form.Frame3};
        for (QWidget* widget : captioned) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            auto* frame = qobject_cast<QGroupBox*>(widget);
            const QString caption = button ? button->text() : frame->title();
            const QImage with = Grab(widget);
            button ? button->setText(QString()) : frame->setTitle(QString());
            const QImage without = Grab(widget);
            button ? button->setText(caption) : frame->setTitle(caption);

            const QSize drawn = testsupport::ChangedArea(without, with).size();
            const QSize whole = InkOfText(caption, widget->font());
            const QString what = QStringLiteral("%1 \"%2\": drawn %3x%4, whole %5x%6")
                                     .arg(widget->objectName(), caption).arg(drawn.width()).arg(drawn.height())
                                     .arg(whole.width()).arg(whole.height());
            QVERIFY2(drawn.width() >= whole.width() - 1 && drawn.height() >= whole.height() - 1, qPrintable(what));
        }
    }
};

int main(int argc, char* argv[]) {
    // Before the application exists, as a desktop session sets it.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestHighDpiX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_high_dpi_x11.moc"
