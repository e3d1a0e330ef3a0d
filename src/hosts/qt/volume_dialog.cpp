// Dialog 105 "Vexo-Trun Sound Volume": a trackbar from Min to Max that is
// heard at once while it moves; CANCEL puts the previous volume back.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "hosts/qt/dialogs.h"

namespace vexo {

// The caller owns the returned dialog, and the slider's handler holds the model by reference, so
// the model must outlive it.
std::unique_ptr<QDialog> makeVolumeDialog(VolumeDialogModel& model, QWidget* parent) {
    auto dialog = std::make_unique<QDialog>(parent);
    QDialog* d = dialog.get();
    setUpDialog(*d, VolumeDialogModel::title);
    auto* layout = new QVBoxLayout(d);
    auto* labels = new QHBoxLayout;
    labels->addWidget(new QLabel("Min", d));
    labels->addStretch();
    labels->addWidget(new QLabel("Max", d));
    layout->addLayout(labels);
    auto* slider = new QSlider(Qt::Horizontal, d);
    slider->setObjectName("volumeSlider");
    slider->setRange(VolumeDialogModel::volumeMin, VolumeDialogModel::volumeMax);
    // Set before the connection below is made, so placing the slider at the model's position does
    // not write that position back. The range has to be set first, or Qt would clamp the value to
    // the default 0 to 99.
    slider->setValue(model.position());
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setMinimumWidth(200);
    // Runs for every step of a drag, since a slider tracks by default, not just when it is let go.
    QObject::connect(slider, &QSlider::valueChanged, d, [&model](int v) { model.setPosition(v); });
    layout->addWidget(slider);
    auto* row = new QHBoxLayout;
    QObject::connect(addButton(*d, *row, "okButton", "OK", true), &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(addButton(*d, *row, "cancelButton", "CANCEL", false), &QPushButton::clicked, d, &QDialog::reject);
    layout->addLayout(row);
    return dialog;
}

}  // namespace vexo
