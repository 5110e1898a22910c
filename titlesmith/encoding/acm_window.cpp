/*
 * Runs codec encodes for the main window: the form's track and settings become an EncodeJob, and
 * callbacks tie the block loop back to the form. The encode runs within the call, so the window
 * answers only while blockDone processes events. The loop asks stop right after that, so a close
 * seen there ends the encode before the next block.
 */
#include "encoding/acm_window.h"

#include <QApplication>
#include <QStatusBar>

#include "app/main_form.h"
#include "platform_qt/prompts.h"
#include "recordings/list_rows.h"

namespace ts {

QString EncodingStatusText(int percent) {
  return QStringLiteral("エンコード中(") + QString::number(percent) + QStringLiteral("%)");
}

codec::EncodeJob AcmJobFromForm(const TForm1& form, const std::filesystem::path& folder, int track, bool resample) {
  return codec::TrackJob(folder, form.TrackTable.Entries.at(static_cast<std::size_t>(track)), NameRuleFromForm(form),
                         form.OutputFormat, resample, form.ChosenFileForm());
}

// The callbacks hold form by reference, so it must outlive the encode.
codec::EncodeCallbacks AcmCallbacks(TForm1& form) {
  codec::EncodeCallbacks callbacks;
  // percent is worked out before the block is read: four equal blocks show 0, 25, 50 and 75. The
  // resampling pass reports none.
  callbacks.progress = [&form](int percent) {
    const QString text = EncodingStatusText(percent);
    form.SetStatus(text);
    form.StatusBar1->setToolTip(text);
  };
  callbacks.blockDone = [&form]() {
    form.repaint();
    QApplication::processEvents();
  };
  callbacks.message = [](const std::string& text) { CurrentPrompts().Message(QString::fromStdString(text)); };
  // A close of the main window while the events are processed ends the
  // encode at once; the program is about to end.
  callbacks.stop = [&form]() { return form.CloseRequested; };
  return callbacks;
}

namespace {
// Checked before a job is built, as the .at in AcmJobFromForm throws on an index outside the
// table.
bool HasTrack(const TForm1& form, int track) {
  return track >= 0 && static_cast<std::size_t>(track) < form.TrackTable.Entries.size() &&
         !form.TrackTable.Entries[static_cast<std::size_t>(track)].SourcePath.empty();
}
}  // namespace

bool AcmEncode(TForm1& form, const std::filesystem::path& folder, int track, bool resample, bool* readAll) {
  if (readAll) *readAll = false;
  if (!HasTrack(form, track)) return false;
  const codec::EncodeResult result =
      codec::EncodeRecording(AcmJobFromForm(form, folder, track, resample), AcmCallbacks(form));
  // Can be false although the encode succeeds, as when the recording shrinks while it is read.
  if (readAll) *readAll = result.readAll;
  return result.ok();
}

bool AcmResample(TForm1& form, const WaveFormatEx& /*header: read again from the recording*/, std::uint32_t rate,
                 const std::filesystem::path& folder, int track, bool resample) {
  if (!HasTrack(form, track)) return false;
  // Resamples at once, without the rate comparison EncodeRecording makes first.
  return codec::ResampleAndEncode(AcmJobFromForm(form, folder, track, resample), rate, AcmCallbacks(form)).ok();
}

bool CheckAcmResult(TForm1& form, unsigned code) { return codec::CheckCodecResult(code, AcmCallbacks(form).message); }

}  // namespace ts
