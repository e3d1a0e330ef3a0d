// Dialog 101 "Z80CPU Clock Setting": a prompt, the clock in whole MHz in a
// spin box (0-100, arrow keys step it) and OK / "ｷｬﾝｾﾙ".
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "hosts/qt/dialogs.h"
#include "hosts/qt/language.h"

namespace vexo {

std::unique_ptr<QDialog> makeClockDialog(ClockDialogModel& model, QWidget* parent) {
    auto dialog = std::make_unique<QDialog>(parent);
    setUpDialog(*dialog, ClockDialogModel::title);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(tx(ClockDialogModel::prompt), dialog.get()));

    auto* spin = new QSpinBox(dialog.get());
    spin->setObjectName("clockEdit");
    spin->setRange(ClockDialogModel::spinLower, ClockDialogModel::spinUpper);
    spin->setValue(static_cast<int>(ClockDialogModel::parseNumber(model.editText())));
    spin->setMaximumWidth(80);
    layout->addWidget(spin, 0, Qt::AlignHCenter);
    // The model reads the field's text, as the edit control's is read.
    QObject::connect(spin, &QSpinBox::textChanged, dialog.get(),
                     [&model](const QString& text) { model.setEditText(text.toStdString()); });
    model.setEditText(spin->text().toStdString());

    auto* row = new QHBoxLayout;
    QDialog* d = dialog.get();
    QObject::connect(addButton(*d, *row, "okButton", "OK", true), &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(addButton(*d, *row, "cancelButton", tx("ｷｬﾝｾﾙ"), false), &QPushButton::clicked, d,
                     &QDialog::reject);
    layout->addLayout(row);
    return dialog;
}

}  // namespace vexo
