// Exposure, focus, the driver's pages and the switch between the document
// and the portrait camera.

#include "app/main_dlg/orbisk_dlg.h"
#include "core/command_ids.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orbisk {

using namespace ids::main_dlg;

// Stores the exposure and moves the slider with its signals blocked, so this move does not come
// back as a scroll notification.
void COrbiskDlg::ShowExposure(int value) {
    m_nExposure = value;
    const QSignalBlocker blocker(m_exposureSlider);
    m_exposureSlider->setValue(value);
}

// Each notification moves the exposure one unit towards the slider, however
// far it was dragged.
void COrbiskDlg::OnHScroll() {
    // The exposure is ignored during start-up, after quit, or with no document camera. Example:
    // stored -6 and slider dragged to -3; this notification sets -5, sends it to the camera and
    // stores it in the settings.
    if (starting_ || quit_ || !m_pDocCamera) return;
    const int position = m_exposureSlider->value();
    if (position == m_nExposure) return;
    ShowExposure(m_nExposure + (position > m_nExposure ? 1 : -1));
    m_pDocCamera->SetCameraControl(kExposureProperty, m_nExposure);
    m_settings.Exposure = m_nExposure;
    PushToControls();
}

void COrbiskDlg::OnAutoExposure() {
    if (!m_pDocCamera) return;
    if (ControlAs<QCheckBox>(IDC_AUTO_EXPOSURE)->isChecked()) {
        m_exposureSlider->setEnabled(false);
        m_settings.AutoExposure = 1;
        // One past the range is the camera layer's automatic; a fixed value
        // could lie inside a camera's range.
        platform::PropertyRange range;
        // Only a successful range query (0) writes the automatic value. Otherwise the box and
        // settings say automatic while the camera is left as it was.
        if (m_pDocCamera->GetCameraControlRange(kExposureProperty, range) == 0) {
            m_pDocCamera->SetCameraControl(kExposureProperty,
                                           AutomaticValue(range.minimum, range.maximum));
        }
        return;
    }
    // On unchecking, the camera's current value is read back, so the slider starts where the
    // automatic exposure left it.
    m_settings.AutoExposure = 0;
    int value = 0, flags = 0;
    if (m_pDocCamera->GetCameraControl(kExposureProperty, value, flags) == 0) {
        m_settings.Exposure = value;
        ShowExposure(value);
        PushToControls();
        // Writing the value makes the exposure manual again.
        m_pDocCamera->SetCameraControl(kExposureProperty, value);
    }
    // The slider is enabled again even when the read failed.
    m_exposureSlider->setEnabled(true);
}

// The timer keeps the slider and edit box following the value the camera chooses, but only while
// automatic exposure is checked.
void COrbiskDlg::OnTimer(int id) {
    if (id != kExposureTimer || !m_pDocCamera) return;
    if (!ControlAs<QCheckBox>(IDC_AUTO_EXPOSURE)->isChecked()) return;
    int value = 0, flags = 0;
    if (m_pDocCamera->GetCameraControl(kExposureProperty, value, flags) != 0) return;
    m_settings.Exposure = value;
    ShowExposure(value);
    ControlAs<QLineEdit>(IDC_EXPOSURE_EDIT)->setText(QString::asprintf("%d", value));
}

void COrbiskDlg::OnAutoFocus() {
    if (!m_pDocCamera) return;
    platform::PropertyRange range;
    // Focus is written first at its default and then as automatic. Nothing is written if the range
    // query fails.
    if (m_pDocCamera->GetCameraControlRange(kFocusProperty, range) != 0) return;
    m_pDocCamera->SetCameraControl(kFocusProperty, range.defaultValue);
    m_pDocCamera->SetCameraControl(kFocusProperty, AutomaticValue(range.minimum, range.maximum));
}

void COrbiskDlg::OnVideoParams() {
    if (!m_pDocCamera) return;
    // The hold defers device changes heard while the driver page is open. A deferred change is
    // handled when the hold ends on return.
    const DeviceChangeHold hold(*this);
    // With the portrait camera current, only its page is shown; nothing is read back, since its
    // exposure is not controlled.
    if (m_settings.CurrentCamera == 1) {
        if (m_pPorCamera) m_pPorCamera->ShowDevicePropertyPage(this);
        return;
    }
    m_pDocCamera->ShowDevicePropertyPage(this);
    // The page may have changed the exposure.
    int value = 0, flags = 0;
    if (m_pDocCamera->GetCameraControl(kExposureProperty, value, flags) != 0) return;
    // The page may have switched exposure to or from automatic, so the box, the slider's enabled
    // state and the settings all follow the flags.
    const bool automatic = flags == platform::kPropertyAuto;
    m_settings.AutoExposure = automatic ? 1 : 0;
    m_exposureSlider->setEnabled(!automatic);
    ControlAs<QCheckBox>(IDC_AUTO_EXPOSURE)->setChecked(automatic);
    m_settings.Exposure = value;
    ShowExposure(value);
    PushToControls();
}

void COrbiskDlg::OnFormatProperties() {
    if (!m_pDocCamera) return;
    const DeviceChangeHold hold(*this);
    m_pDocCamera->ShowFormatPropertyPage(this);
}

void COrbiskDlg::ShowCropModeOf(CameraPort& camera) {
    IntRect rect;
    // Automatic detection wins over a custom rectangle. A rectangle counts only when its left and
    // right edges differ.
    if (camera.IsAutoDetectOn()) {
        m_settings.CUTPAGETYPE = int(CropMode::Automatic);
    } else if (camera.GetCustomCropRect(rect) && rect.left != rect.right) {
        m_settings.CUTPAGETYPE = int(CropMode::CustomRectangle);
    } else {
        m_settings.CUTPAGETYPE = int(CropMode::None);
    }
    ShowCropMode();
}

void COrbiskDlg::RefreshExposureControls() {
    if (!m_pDocCamera) return;
    platform::PropertyRange range;
    // Neither return code is checked; a failed read leaves value and flags at 0.
    m_pDocCamera->GetCameraControlRange(kExposureProperty, range);
    int value = 0, flags = 0;
    m_pDocCamera->GetCameraControl(kExposureProperty, value, flags);
    auto* automatic = ControlAs<QCheckBox>(IDC_AUTO_EXPOSURE);
    automatic->setEnabled(true);
    const bool isAuto = flags == platform::kPropertyAuto;
    m_exposureSlider->setEnabled(!isAuto);
    automatic->setChecked(isAuto);
    {
        // Blocked so that a range change that clamps the slider does not send a value to the
        // camera through OnHScroll.
        const QSignalBlocker blocker(m_exposureSlider);
        m_exposureSlider->setRange(range.minimum, range.maximum);
    }
    ShowExposure(value);
    PushToControls();
}

void COrbiskDlg::OnSwitchCamera() {
    if (!m_pDocCamera || !m_pPorCamera) return;
    {
        // No radio stays set: the group is exclusive.
        const QSignalBlocker blocker(m_cropGroup);
        // Exclusivity is turned off only so that all three radios can be unchecked at once.
        m_cropGroup->setExclusive(false);
        for (int id : {IDC_CROP_NONE, IDC_CROP_AUTO, IDC_CROP_CUSTOM}) {
            ControlAs<QRadioButton>(id)->setChecked(false);
        }
        m_cropGroup->setExclusive(true);
    }
    m_settings.CUTPAGETYPE = int(CropMode::None);
    // Display mode 1 switches to the document camera and 0 to the portrait camera. If the portrait
    // camera fails, the document camera is run again, since the failed switch may already have
    // stopped it.
    if (m_nDisplayMode == 1) {
        if (SwitchToDocumentCamera()) {
            m_nDisplayMode = 0;
            m_settings.CurrentCamera = 0;
        }
    } else if (m_nDisplayMode == 0) {
        if (SwitchToPortraitCamera()) {
            m_nDisplayMode = 1;
            m_settings.CurrentCamera = 1;
        } else {
            SwitchToDocumentCamera();
            m_settings.CurrentCamera = 0;
        }
    }
    // The controls follow the camera now current; automatic cropping is offered only on the
    // document camera.
    if (m_settings.CurrentCamera == 0 && m_pDocCamera) {
        Control(IDC_CROP_AUTO)->setEnabled(true);
        ShowCropModeOf(*m_pDocCamera);
        RefreshExposureControls();
    } else if (m_settings.CurrentCamera == 1 && m_pPorCamera) {
        Control(IDC_CROP_AUTO)->setEnabled(false);
        ShowCropModeOf(*m_pPorCamera);
        // The portrait camera's exposure is not controlled.
        m_exposureSlider->setEnabled(false);
        auto* automatic = ControlAs<QCheckBox>(IDC_AUTO_EXPOSURE);
        automatic->setEnabled(false);
        automatic->setChecked(true);
    }
}

bool COrbiskDlg::SwitchToDocumentCamera() {
    if (!m_pDocCamera) return false;
    // The portrait camera must stop and hide its preview first. Any failure returns false, and the
    // caller keeps its display mode.
    if (m_pPorCamera && (!m_pPorCamera->Stop() || !m_pPorCamera->ShowPreview(false))) return false;
    if (!m_pDocCamera->Run() || !m_pDocCamera->ShowPreview(true)) return false;
    m_pDocCamera->SetPreviewRect(m_rcPreview);
    m_pDocCamera->MovePreview();
    return true;
}

namespace {

// A rectangle of a frame of `from` in a frame of `to`: each edge scaled by
// new/old, rounded, kept inside the new frame.
IntRect ScaledCropRect(const IntRect& r, QSize from, QSize to) {
    // An empty old size leaves the rectangle as it is. Example: 1280x720 to 1920x1080 scales by
    // 1.5, so left 100 becomes 150, and right 1280 becomes 1920, which is exactly the new width.
    if (from.width() <= 0 || from.height() <= 0) return r;
    const double sx = double(to.width()) / from.width();
    const double sy = double(to.height()) / from.height();
    auto scale = [](int v, double s, int limit) {
        return std::clamp(int(std::lround(v * s)), 0, std::max(0, limit));
    };
    return {scale(r.left, sx, to.width()), scale(r.top, sy, to.height()),
            scale(r.right, sx, to.width()), scale(r.bottom, sy, to.height())};
}

}  // namespace

bool COrbiskDlg::SwitchToPortraitCamera() {
    // Nothing changes unless the document camera stops.
    if (!m_pDocCamera || !m_pPorCamera || !m_pDocCamera->Stop()) return false;
    int width = 0, height = 0;
    m_pPorCamera->GetResolution(width, height);
    // A resolution other than the settings' means a new controller, since the size is set before
    // Open. The crop rectangle is read before the old controller goes.
    if (width != m_settings.PorCamWidth || height != m_settings.PorCamHeight) {
        IntRect kept;
        const bool hadRect = m_pPorCamera->GetCustomCropRect(kept);
        // Workers are detached before the controller is destroyed.
        ReleaseCamera(m_pPorCamera.get());
        m_pPorCamera.reset();
        m_nPorRotation %= 360;
        std::unique_ptr<CameraPort> camera = env_.cameras(true, 0);
        bool opened = false;
        if (camera) {
            camera->SetResolution(m_settings.PorCamWidth, m_settings.PorCamHeight);
            opened = camera->Open(this, m_settings.PorCamVid, m_settings.PorCamPid, m_rcPreview,
                                  false, 0) == 0 &&
                     camera->Run();
        }
        // On failure the portrait pointer stays empty and the workers are rewired to the document
        // camera, which is still stopped.
        if (!opened) {
            camera.reset();
            RewireWorkers();
            Message(kMsgPortraitBusy, QMessageBox::Critical);
            return false;
        }
        m_pPorCamera = std::move(camera);
        // What the old controller showed, the new one shows too.
        if (m_nPorRotation != 0) m_pPorCamera->SetRotation(m_nPorRotation);
        // Only a rectangle with width and height is carried over, scaled from the old frame size
        // to the new one.
        if (hadRect && kept.left != kept.right && kept.top != kept.bottom) {
            m_pPorCamera->SetCustomCropRect(
                ScaledCropRect(kept, {width, height},
                               {m_settings.PorCamWidth, m_settings.PorCamHeight}),
                false);
        }
        RewireWorkers();
    } else if (!m_pPorCamera->Run()) {
        return false;
    }
    m_settings.CurrentCamera = 1;
    if (!m_pDocCamera->ShowPreview(false) || !m_pPorCamera->ShowPreview(true)) return false;
    m_pPorCamera->SetPreviewRect(m_rcPreview);
    m_pPorCamera->MovePreview();
    return true;
}

void COrbiskDlg::ApplyTrims(int left, int top, int right, int bottom) {
    if (!m_pDocCamera) return;
    // Four zero trims make no call, so margins already on the camera stay.
    if (left != 0 || top != 0 || right != 0 || bottom != 0) {
        m_pDocCamera->SetCropMargins(left, top, right, bottom);
    }
}

}  // namespace orbisk
