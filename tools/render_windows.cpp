// Renders the main window (expanded and collapsed), the path dialog, the "Done!" message box,
// and the removal list with files other programs need and Delete's question about them to PNG
// files, offscreen, in each interface language, so anyone can look at the windows without a display:
//   render-windows <output folder> [firmware folder] [--run <ready-to-run folder>]
// With a firmware folder, also the tooltip of the first item the scan finds (with its backup
// line, from back/ in the current folder) and that item's window.
// The language files come from the ready-to-run folder (default: ../run beside this tool).
#include "app/DesignStyle.h"
#include "app/ItemWindow.h"
#include "app/LineListModel.h"
#include "app/QtDialogs.h"
#include "platform/FileError.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "catalogue/Catalogue.h"
#include "commands/Archiver.h"
#include "commands/Guard.h"
#include "platform/Paths.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolTip>
#include <optional>

namespace {
// Names every caption that is wider than its control, so a translation that clips shows up.
void reportClipped(const QWidget& window, const QString& language) {
    auto report = [&](const QWidget* w, const QString& text, int needed, int has) {
        if (needed > has)
            QTextStream(stderr) << language << ": " << w->objectName() << " \"" << text << "\" needs "
                                << needed << " px, has " << has << '\n';
    };
    for (const QCheckBox* box : window.findChildren<QCheckBox*>()) {
        const QStyle* style = box->style();
        report(box, box->text(),
               style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                   style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) +
                   box->fontMetrics().horizontalAdvance(box->text()) + 2,
               box->width());
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        report(button, button->text(), button->fontMetrics().horizontalAdvance(button->text()) + 6,
               button->width());
    // Labels size themselves; they must still end inside the window.
    for (const QLabel* label : window.findChildren<QLabel*>())
        report(label, label->text(), label->x() + label->width(), window.width() - 4);
}

void save(QWidget& widget, const QString& file) {
    widget.grab().save(file);
    QTextStream(stdout) << file << '\n';
}
} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Romsweep"));
    applyDesignLook();
    QStringList args = QApplication::arguments();
    QString run = QApplication::applicationDirPath() + QStringLiteral("/../run");
    if (const qsizetype at = args.indexOf(QStringLiteral("--run")); at > 0 && at + 1 < args.size()) {
        run = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.value(1).startsWith(QLatin1Char('-'))) { // --help, or an option it does not know
        QTextStream(stdout) << "Usage: render-windows <output folder> [firmware folder] [--run <ready-to-run folder>]\n";
        return args.value(1) == QLatin1String("--help") ? 0 : 2;
    }
    const QString out = args.value(1, QStringLiteral("."));
    const QString firmware = args.value(2);
    QDir().mkpath(out);

    testkit::ScriptedDialogs dialogs;
    platform::setDialogs(&dialogs);

    const char* languages[] = {"ch", "en"};
    for (int index = 0; index < 2; ++index) {
        const QString code = QLatin1String(languages[index]);
        // A program folder of our own: the shipped language files and a config.ini that selects
        // this language, so the path dialog starts in it too.
        QTemporaryDir folder;
        QDir().mkpath(folder.filePath(QStringLiteral("lang")));
        for (const char* name : {"ch.lng", "en.lng"}) {
            const QString source = run + QStringLiteral("/lang/") + QLatin1String(name);
            if (!QFile::copy(source, folder.filePath(QStringLiteral("lang/") + QLatin1String(name))))
                QTextStream(stderr) << "missing " << source << " (English defaults shown)\n";
        }
        QFile::link(run + QStringLiteral("/guard"), folder.filePath(QStringLiteral("guard")));
        // The archiver beside the program, which lists the backups for the tooltips.
        QFile::link(run + QStringLiteral("/romsweep-archiver"), folder.filePath(QStringLiteral("romsweep-archiver")));
        QFile config(folder.filePath(QStringLiteral("config.ini")));
        if (config.open(QIODevice::WriteOnly))
            config.write(index == 0 ? "[RSW-config]\r\nLang=en\r\n" : "[RSW-config]\r\nLang=ru\r\n");
        config.close();
        platform::setExecutableFolderForTesting(folder.path());

        TForm1 form1;
        TForm2 form2(&form1);
        form1.setForm2(&form2);
        form1.Edit1->setText(firmware);
        form1.show();
        form1.Lang();
        if (!firmware.isEmpty()) {
            try {
                form1.CheckApps();
            } catch (const platform::FileError& error) { // SISDel/ is found through the current folder
                QTextStream(stderr) << "render-windows: " << error.message() << '\n';
                return 1;
            }
            form1.waitForItemSizes(); // the tooltip shows the sizes as a user's hover does
        }
        reportClipped(form1, code);
        if (!form1.PanelExpanded)
            form1.SpeedButton6Click();
        save(form1, QStringLiteral("%1/main-expanded-%2.png").arg(out, code));
        form1.SpeedButton6Click();
        save(form1, QStringLiteral("%1/main-collapsed-%2.png").arg(out, code));
        form2.show();
        reportClipped(form2, code);
        save(form2, QStringLiteral("%1/path-dialog-%2.png").arg(out, code));
        form2.hide();
        // The first item found that has a backup, else the first found.
        std::optional<std::size_t> shown;
        for (std::size_t index = 0; index < catalogue::kCatalogue.size(); ++index) {
            const QString name = QString::fromUtf8(catalogue::kCatalogue[index].archiveName.data(),
                                                   qsizetype(catalogue::kCatalogue[index].archiveName.size()));
            if (!form1.CheckBox(catalogue::kCatalogue[index].checkBox)->isChecked())
                continue;
            const bool backedUp = QFile::exists(commands::archivePath(form1.locations(), name));
            if (!shown || backedUp)
                shown = index;
            if (backedUp)
                break;
        }
        if (shown && !firmware.isEmpty()) {
            const std::size_t index = *shown;
            QCheckBox* box = form1.CheckBox(catalogue::kCatalogue[index].checkBox);
            // The tooltip as a hover shows it, its backup line read then.
            QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), box->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(box, &hover);
            QToolTip::showText(box->mapToGlobal(QPoint(4, 4)), box->toolTip(), box);
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->inherits("QTipLabel") && widget->isVisible())
                    save(*widget, QStringLiteral("%1/tooltip-%2.png").arg(out, code));
            QToolTip::hideText();
            if (ItemWindow* window = form1.openItemWindow(index)) {
                save(*window, QStringLiteral("%1/item-window-%2.png").arg(out, code));
                window->close();
            }
        }
        // The box as the program shows it; a grab has no title bar, so its width is printed
        // beside the width its title needs.
        QtDialogs boxes;
        boxes.setOwner(&form1);
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                save(*box, QStringLiteral("%1/message-done-%2.png").arg(out, code));
                QTextStream(stdout) << "  box " << box->width() << " px wide, its title \""
                                    << box->windowTitle() << "\" needs "
                                    << messageBoxMinimumWidth(box->windowTitle()) << " px\n";
                box->accept();
            }
        });
        boxes.information(form1.MsgDone);

        // A removal list opened from a file that names libraries other programs link.
        const QString fw = folder.filePath(QStringLiteral("fw"));
        QStringList lines;
        for (const char* name : {"zipman.exe", "NewService.dll", "voicerecorderutils.dll", "euser.dll", "avkon.dll",
                                 "apparc.dll", "efsrv.dll", "bafl.dll", "zipman.rsc"}) {
            QDir().mkpath(fw + QStringLiteral("/sys/bin"));
            QFile file(fw + QStringLiteral("/sys/bin/") + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
            lines.append(file.fileName());
        }
        form1.Edit1->setText(fw);
        form1.ListBox1Lines->clear();
        form1.ListBox1Lines->appendLines(lines);
        form1.showProtectedLines();
        if (!form1.PanelExpanded)
            form1.SpeedButton6Click();
        save(form1, QStringLiteral("%1/list-protected-%2.png").arg(out, code));
        const commands::GuardReport guard =
            commands::findProtected(form1.locations(), lines, commands::ItemSet::copyOf(form1));
        if (guard.failure)
            QTextStream(stderr) << guard.failure->message() << '\n';
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                save(*box, QStringLiteral("%1/delete-protected-%2.png").arg(out, code));
                box->reject();
            }
        });
        boxes.warningChoice(form1.protectedFilesText(guard.files), form1.BtnKeepProtected, form1.BtnDeleteProtected,
                            form1.BtnCancel);
        platform::setExecutableFolderForTesting(QString());
    }
    return 0;
}
