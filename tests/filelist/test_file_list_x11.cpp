// The file list on a real X server: a drag made of ordinary mouse input reorders the list, and
// a double-click removes an item. Keeps a screenshot in the test artefacts.

#include "filelist/list_items.h"
#include "shell/form1.h"
#include "support/test_support.h"

#include <QGuiApplication>
#include <QTest>
#include <QTreeWidget>

namespace {

QStringList Texts(const Form1& form) {
    QStringList texts;
    for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i)
        texts << form.ListView1->topLevelItem(i)->text(0);
    return texts;
}

QPoint RowCentre(const Form1& form, int row) {
    return form.ListView1->visualItemRect(form.ListView1->topLevelItem(row)).center();
}

}  // namespace

class TestFileListX11 : public QObject {
    Q_OBJECT

private slots:
    void dragAndDoubleClick() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under xvfb-run)");
        testsupport::ScriptedDialogs dialogs;
        Form1 form;
        form.Dialogs = dialogs.Host();
        const QStringList items{"/pictures/holiday/beach.tif", "/pictures/holiday/harbour.png",
                                "/pictures/scans/letter.tif", "/pictures/camera/DSC_0042.nef"};
        filelist::AppendItems(form.ListView1, items);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QWidget* viewport = form.ListView1->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(form, 0));
        for (int row = 1; row < items.size(); ++row)
            QTest::mouseMove(viewport, RowCentre(form, row));
        QVERIFY(form.grab().save(testsupport::ArtefactsDir() + "/file_list_during_drag.png"));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(form, 3));
        QCOMPARE(Texts(form), (QStringList{items[1], items[2], items[3], items[0]}));
        QCOMPARE(form.ListView1->currentItem(), form.ListView1->topLevelItem(3));

        // A double-click is a click followed by the second press that the window system reports
        // as the double-click.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(form, 1));
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(form, 1));
        QCOMPARE(Texts(form), (QStringList{items[1], items[3], items[0]}));
        QVERIFY(dialogs.shownBoxes.isEmpty());
    }
};

QTEST_MAIN(TestFileListX11)
#include "test_file_list_x11.moc"
