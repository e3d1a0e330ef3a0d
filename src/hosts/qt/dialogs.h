// The five dialogs over their models (session/dialog_models.h). Each builder
// makes the dialog's controls, ranges and buttons and keeps the model in step
// with them; runModelDialog runs the dialog of the model's id modally and
// applies OK or cancel through the model. Controls carry object names so that
// tests can find them.
#pragma once

#include <QDialog>
#include <memory>

#include "session/dialog_models.h"

class QLayout;
class QPushButton;
class QWidget;

namespace vexo {

std::unique_ptr<QDialog> makeClockDialog(ClockDialogModel& model, QWidget* parent);
std::unique_ptr<QDialog> makeTapeDialog(TapeDialogModel& model, QWidget* parent);
std::unique_ptr<QDialog> makeAboutDialog(AboutDialogModel& model, QWidget* parent);
std::unique_ptr<QDialog> makeVolumeDialog(VolumeDialogModel& model, QWidget* parent);
std::unique_ptr<QDialog> makeOptionCardDialog(OptionCardDialogModel& model, QWidget* parent);

// Runs the dialog modally (UI thread); 1 for OK after model.ok(), 0 for cancel after model.cancel().
int runModelDialog(DialogModel& model, QWidget* parent);

// Shared by the builders: a modal dialog with its title, and one button
// added to a row (the default button answers Enter).
void setUpDialog(QDialog& dialog, const char* title);
QPushButton* addButton(QDialog& dialog, QLayout& row, const char* objectName, const QString& text, bool isDefault);

}  // namespace vexo
