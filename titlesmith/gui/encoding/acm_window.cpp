/*
 * Encodes one recording through the codec layer while the main window stays responsive.
 * AcmEncodeItem starts from the callbacks of AcmCallbacks, replaces the message one so that boxes
 * name the recording, and passes the job with them to the encoder.
 */
#include "gui/encoding/acm_window.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

#include "app/main_view.h"
#include "platform_qt/prompts.h"

namespace ts {

QString EncodingStatusText(int percent) {
  return QStringLiteral("エンコード中(") + QString::number(percent) + QStringLiteral("%)");
}

// The callbacks hold form by reference, so form must outlive the encode that uses them.
codec::EncodeCallbacks AcmCallbacks(MainView& form) {
  codec::EncodeCallbacks callbacks;
  callbacks.progress = [&form](int percent) {
    const QString text = EncodingStatusText(percent);
    form.SetStatus(text);
    form.StatusBar1->setToolTip(text);
  };
  // Processing events here lets a close arrive in mid-encode, which stop then reports.
  callbacks.blockDone = [&form]() {
    form.Window->repaint();
    QApplication::processEvents();
  };
  callbacks.message = [](const std::string& text) { CurrentPrompts().Message(QString::fromStdString(text)); };
  // A close of the main window while the events are processed ends the
  // encode at once; the program is about to end.
  callbacks.stop = [&form]() { return form.CloseRequested; };
  return callbacks;
}

bool AcmEncodeItem(MainView& form, const RunItem& item, const RunSettings& settings, bool* readAll,
                   std::string* why) {
  // Cleared first, so the early return for an empty source reports false; why stays untouched
  // there.
  if (readAll) *readAll = false;
  if (item.source.empty()) return false;
  codec::EncodeCallbacks callbacks = AcmCallbacks(form);
  callbacks.message = [&item](const std::string& text) {
    CurrentPrompts().Message(QString::fromStdString(MessageAboutRecording(item, text)));
  };
  const codec::EncodeResult result = codec::EncodeRecording(CodecJobOf(item, settings), callbacks);
  if (readAll) *readAll = result.readAll;
  if (why) *why = result.reason;
  return result.ok();
}

}  // namespace ts
