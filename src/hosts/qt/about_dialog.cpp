// Dialog 104 "Version Infomation": the product lines (which end with the
// program's name), the version in a read-only field, the platform the program
// runs on, and OK. OK, Esc and the close box end it, as any notice.
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "hosts/qt/dialogs.h"
#include "hosts/qt/language.h"

namespace vexo {

namespace {

// Esc and the close box end it as OK does: a notice has nothing to cancel.
class AboutDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override { accept(); }
};

}  // namespace

std::unique_ptr<QDialog> makeAboutDialog(AboutDialogModel&, QWidget* parent) {
    auto dialog = std::make_unique<AboutDialog>(parent);
    QDialog* d = dialog.get();
    setUpDialog(*d, AboutDialogModel::title);
    auto* layout = new QVBoxLayout(d);
    auto* lines = new QLabel(QString::fromUtf8(AboutDialogModel::productLines), d);
    lines->setAlignment(Qt::AlignCenter);
    layout->addWidget(lines);
    auto* version = new QLineEdit(QString::fromUtf8(AboutDialogModel::versionText), d);
    version->setObjectName("versionText");
    version->setReadOnly(true);
    version->setAlignment(Qt::AlignCenter);
    version->setMinimumWidth(260);
    layout->addWidget(version);
    const QString platform = QSysInfo::prettyProductName() + ", " + QSysInfo::currentCpuArchitecture() + ", Qt " +
                             qVersion() + " (" + QGuiApplication::platformName() + ")";
    auto* runsOn = new QLabel(tx("Platform: %1").arg(platform), d);
    runsOn->setObjectName("platformText");
    runsOn->setAlignment(Qt::AlignCenter);
    layout->addWidget(runsOn);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QObject::connect(addButton(*d, *row, "okButton", "OK", true), &QPushButton::clicked, d, &QDialog::accept);
    row->addStretch();
    layout->addLayout(row);
    return dialog;
}

}  // namespace vexo
