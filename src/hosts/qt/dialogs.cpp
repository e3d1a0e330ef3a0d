/*
 * Turns a dialog model into a running dialog: the model's id picks the builder, the finished
 * dialog runs modally, and the user's choice goes back through the model. Each run ends in one
 * call of either ok() or cancel(). The two helpers give the builders the same window set-up and
 * buttons.
 */
#include "hosts/qt/dialogs.h"

#include <QLayout>
#include <QPushButton>

#include "hosts/qt/language.h"

namespace vexo {

void setUpDialog(QDialog& dialog, const char* title) {
    dialog.setWindowTitle(tx(title));
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setModal(true);
}

QPushButton* addButton(QDialog& dialog, QLayout& row, const char* objectName, const QString& text, bool isDefault) {
    auto* b = new QPushButton(text, &dialog);
    b->setObjectName(objectName);
    b->setDefault(isDefault);
    // Set explicitly, as a push button in a QDialog otherwise takes Enter whenever it has the
    // focus.
    b->setAutoDefault(isDefault);
    row.addWidget(b);
    return b;
}

int runModelDialog(DialogModel& model, QWidget* parent) {
    std::unique_ptr<QDialog> dialog;
    // The casts are unchecked, so a model's id must match its concrete class.
    switch (model.dialogId()) {
        case dialogClock:
            dialog = makeClockDialog(static_cast<ClockDialogModel&>(model), parent);
            break;
        case dialogTape:
            dialog = makeTapeDialog(static_cast<TapeDialogModel&>(model), parent);
            break;
        case dialogAbout:
            dialog = makeAboutDialog(static_cast<AboutDialogModel&>(model), parent);
            break;
        case dialogVolume:
            dialog = makeVolumeDialog(static_cast<VolumeDialogModel&>(model), parent);
            break;
        case dialogOptionCards:
            dialog = makeOptionCardDialog(static_cast<OptionCardDialogModel&>(model), parent);
            break;
        default:
            break;
    }
    // An unknown id counts as a cancel.
    if (!dialog) {
        model.cancel();
        return 0;
    }
    dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (dialog->exec() == QDialog::Accepted) {
        model.ok();
        return 1;
    }
    model.cancel();
    return 0;
}

}  // namespace vexo
