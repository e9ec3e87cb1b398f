// Renders the main window (expanded and collapsed) and the path dialog to PNG files, offscreen,
// in each interface language, so anyone can look at the windows without a display:
//   render-windows <output folder> [firmware folder]
#include "app/DesignStyle.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/Paths.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTextStream>

namespace {
void save(QWidget& widget, const QString& file) {
    widget.grab().save(file);
    QTextStream(stdout) << file << '\n';
}
} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyDesignLook();
    const QStringList args = QApplication::arguments();
    const QString out = args.value(1, QStringLiteral("."));
    const QString firmware = args.value(2);
    QDir().mkpath(out);

    platform::ScriptedDialogs dialogs;
    platform::setDialogs(&dialogs);
    TForm1 form1;
    TForm2 form2(&form1);
    form1.setForm2(&form2);
    form1.Edit1->setText(firmware);
    form1.show();

    const char* languages[] = {"ch", "en"};
    for (int index = 0; index < 2; ++index) {
        form1.ComboBox1->setCurrentIndex(index);
        form1.Lang();
        if (!firmware.isEmpty())
            form1.CheckApps();
        if (!form1.PanelExpanded)
            form1.SpeedButton6Click();
        save(form1, QStringLiteral("%1/main-expanded-%2.png").arg(out, QLatin1String(languages[index])));
        form1.SpeedButton6Click();
        save(form1, QStringLiteral("%1/main-collapsed-%2.png").arg(out, QLatin1String(languages[index])));
        form1.SpeedButton6Click();
    }
    form2.show();
    save(form2, out + QStringLiteral("/path-dialog.png"));
    return 0;
}
