#pragma once
// The encode settings dialog. Its switches live in its controls (resample,
// which encoder, delete the recording after encoding, the plain MP3 file
// with ID3 tags) and the output format both encoders write, which Panel1
// shows.
#include <QGroupBox>
#include <QStringList>
#include <vector>

#include "app/form_base.h"
#include "encoding/mp3_file.h"
#include "encoding/output_format.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

// A group box of radio buttons with one item index, -1 when none is chosen.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
  int ItemIndex() const;
  // -1 (or any index without a button) leaves no item chosen.
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* Button(int index) const { return buttons_.at(index); }

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
};

class TForm5 : public TDialogForm {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Panel1;  // DescribeOutputFormat of OutputFormat
  QPushButton* Button1;  // "変更"
  QCheckBox* CheckBox1;  // Resample
  TRadioGroup* RadioGroup1;  // Codec: 0 the codec layer, 1 the MP3 library
  QCheckBox* CheckBox2;  // DelWav
  QCheckBox* CheckBox3;  // ID3: plain MP3 files with ID3v2 tags instead of RIFF "RMP3"
  QPushButton* Button2;  // "OK"
  QPushButton* Button3;  // "キャンセル"

  // The MPEG Layer-3 output format of both encoders.
  ts::MpegLayer3WaveFormat OutputFormat = ts::StartupOutputFormat();

  // "変更": the format chooser on OutputFormat; a chosen
  // format takes effect at once and the panel shows it.
  void Button1Click();

  // The three switches as the run and the encoders take them.
  // PCM recordings at another sample rate are resampled first (codec path).
  bool ResamplesOtherRates() const;
  // The MP3 library encodes ("午後DLLを利用"), not the codec layer.
  bool EncodesWithLibrary() const;
  // The recording is deleted after an encode that succeeded.
  bool DeletesRecordingAfterEncode() const;
};

namespace ts {
// O1Click: the dialog on its output format. OK keeps everything; Cancel or
// the close box put the switches back, while a format chosen meanwhile
// stays.
void ShowEncodeSettings(TForm5& dialog);

// The file form both encoders write, as the dialog's CheckBox3 says (RIFF
// "RMP3" without a dialog).
Mp3Form ChosenMp3Form(const TForm5* dialog);
}  // namespace ts
