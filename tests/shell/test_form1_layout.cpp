/*
 * Checks that Form1 builds its controls as designed. Each control is found by object name and must
 * have the right parent, a geometry equal to the designed twips divided by 15, and the right
 * caption. Other tests cover the fixed window size, the slider's range and default, the option
 * buttons, the list's header, column and tooltip, the fonts, the presence of non-visual objects,
 * and the tab order among the focusable controls.
 */
#include "shell/form1.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

class TestForm1Layout : public QObject {
    Q_OBJECT

private slots:
    // Rows give object name, parent object name, rectangle in twips and caption. For example, Help
    // at 7800 x 405 twips must be 520 x 27 pixels. Integer division truncates, so a y of 3250
    // gives 216.
    void controlsStandWhereDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Help") << "PushButton7" << "Form1" << QRect(120, 120, 7800, 405) << "Help";
        QTest::newRow("list") << "ListView1" << "Form1" << QRect(120, 630, 7800, 2535) << "";
        QTest::newRow("add files") << "PushButton1" << "Form1" << QRect(120, 3250, 3840, 405) << "Add Image File(s)";
        QTest::newRow("add folder") << "PushButton3" << "Form1" << QRect(4080, 3250, 3840, 405) << "Add All Image File(s) In Folder";
        QTest::newRow("clear") << "PushButton4" << "Form1" << QRect(120, 3760, 3840, 405) << "Clear List";
        QTest::newRow("samples") << "PushButton5" << "Form1" << QRect(4080, 3760, 3840, 405) << "Load Sample/Example Files";
        QTest::newRow("quality frame") << "Frame3" << "Form1" << QRect(120, 4220, 7800, 885) << "JPG Image Quality";
        QTest::newRow("slider") << "Slider1" << "Frame3" << QRect(120, 240, 7560, 540) << "";
        QTest::newRow("save frame") << "Frame1" << "Form1" << QRect(120, 5170, 7800, 1815) << "Save Option";
        QTest::newRow("option1") << "Option1" << "Frame1" << QRect(240, 300, 3615, 255) << "Save results to this folder:";
        QTest::newRow("option2") << "Option2" << "Frame1" << QRect(240, 1410, 3615, 255) << "Save results in folder of original file";
        QTest::newRow("folder box") << "Frame2" << "Frame1" << QRect(480, 510, 6840, 810) << "";
        QTest::newRow("folder text") << "Text1" << "Frame2" << QRect(240, 300, 5670, 345) << "";
        QTest::newRow("browse") << "PushButton6" << "Frame2" << QRect(6000, 300, 600, 345) << "...";
        QTest::newRow("start") << "PushButton2" << "Form1" << QRect(120, 7110, 7800, 405) << "Start Converting";
        QTest::newRow("progress") << "ProgressBar1" << "Form1" << QRect(120, 7630, 7800, 405) << "";
        QTest::newRow("hidden picture box") << "Creator" << "Form1" << QRect(240, 8310, 615, 525) << "";
    }
    // The caption is compared only for buttons and group boxes; for other widgets that column is
    // not read.
    void controlsStandWhereDesigned() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        Form1 form;
        auto* widget = form.findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        // Geometry is relative to the parent widget, so controls inside Frame1, Frame2 and Frame3
        // use coordinates relative to that frame.
        QCOMPARE(widget->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), caption);
        if (auto* frame = qobject_cast<QGroupBox*>(widget))
            QCOMPARE(frame->title(), caption);
    }

    void windowAndControlState() {
        Form1 form;
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
        // Equal minimum and maximum sizes pin the window at 536 x 544.
        QCOMPARE(form.size(), QSize(536, 544));
        QCOMPARE(form.minimumSize(), form.maximumSize());  // not resizable
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        // The hidden picture box lies below the client area.
        QVERIFY(form.Creator->geometry().top() >= form.height());
        QCOMPARE(form.Slider1->minimum(), 1);
        QCOMPARE(form.Slider1->maximum(), 100);
        QCOMPARE(form.Slider1->value(), 85);
        QCOMPARE(form.Slider1->singleStep(), 1);
        QCOMPARE(form.Slider1->pageStep(), 5);
        QVERIFY(form.Option1->isChecked());
        QVERIFY(!form.Option2->isChecked());
        QCOMPARE(form.ListView1->headerItem()->text(0), QStringLiteral("Image File(s)"));
        // The column width of 7000 twips becomes 466 pixels after integer division.
        QCOMPARE(form.ListView1->columnWidth(0), 7000 / 15);
        QCOMPARE(form.ListView1->toolTip(),
                 QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to "
                                "right and out of window to reveal full names."));
        QCOMPARE(form.font().family(), QStringLiteral("Arial"));
        QVERIFY(form.font().bold());
        // The Start button's font differs from the form's and must be exactly 11.25 points.
        QCOMPARE(form.PushButton2->font().pointSizeF(), 11.25);
        // Looked up as QObject, so these pass whatever kind of object they are, visible or not.
        QVERIFY(form.findChild<QObject*>(QStringLiteral("CommonDialog1")));
        QVERIFY(form.findChild<QObject*>(QStringLiteral("SkinFramework1")));
    }

    // Walks Qt's focus chain from ListView1, skipping widgets that take no focus or are not in the
    // list, and collects exactly expected.size() names. A control out of place therefore shows up
    // as a wrong name at that position.
    void tabOrderFollowsTheDesign() {
        Form1 form;
        // The focusable controls in the order of their tab indexes.
        const QStringList expected{"ListView1", "PushButton1", "PushButton3", "PushButton2", "PushButton7",
                                   "PushButton4", "PushButton5", "Slider1", "Text1", "PushButton6",
                                   "Option1", "Option2"};
        QStringList chain;
        QWidget* widget = form.ListView1;
        for (int step = 0; step < expected.size(); ++step) {
            chain << widget->objectName();
            widget = widget->nextInFocusChain();
            while (widget->focusPolicy() == Qt::NoFocus || !expected.contains(widget->objectName()))
                widget = widget->nextInFocusChain();
        }
        QCOMPARE(chain, expected);
    }
};

QTEST_MAIN(TestForm1Layout)
#include "test_form1_layout.moc"
