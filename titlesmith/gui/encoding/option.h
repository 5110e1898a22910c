#pragma once
// The encode settings dialog. Its switches live in its controls (resample,
// which encoder, delete the recording after encoding, the plain MP3 file
// with ID3 tags, how many recordings are encoded at once) and the output
// format both encoders write, which Panel1 shows.
#include <QGroupBox>
#include <QStringList>
#include <vector>

#include "app/form_base.h"
#include "encoding/mp3_file.h"
#include "encoding/output_format.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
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
  QLabel* Label2;        // "同時に変換する数"
  QComboBox* ComboBox1;  // Jobs: "自動" (every core), then 1 … the machine's cores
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
  // How many recordings a run encodes at once, as stored: 0 for "自動".
  int Jobs() const;
  // A stored count: 0 (or anything below) is "自動"; a count above the
  // listed cores is shown and kept as the most listed.
  void SetJobs(int jobs);
  // The list for a machine of cores: "自動", then 1 … cores (the
  // constructor lists this machine's; a test lists more than it has).
  void ListJobs(unsigned cores);
};

namespace ts {
// O1Click: the dialog on its output format. OK keeps everything; Cancel or
// the close box put the switches back, while a format chosen meanwhile
// stays.
void ShowEncodeSettings(TForm5& dialog);

// The file form both encoders write, as the dialog's CheckBox3 says (RIFF
// "RMP3" without a dialog).
Mp3Form ChosenMp3Form(const TForm5* dialog);

// The dialog's choices as a run takes them, read in one go.
struct EncodeSettingsValue {
  bool library = false;       // "午後DLLを利用": the MP3 library, not the codec layer
  bool deleteSource = false;  // the recording is deleted after an encode that succeeded
  bool resample = false;      // PCM recordings at another sample rate are resampled first (codec path)
  Mp3Form form = Mp3Form::RiffRmp3;
  MpegLayer3WaveFormat format = StartupOutputFormat();
  int jobs = 1;               // 同時に変換する数 as stored: 0 is "自動" (every core)
};
// The dialog's choices now; without a dialog the defaults (one worker).
EncodeSettingsValue EncodeSettingsOf(const TForm5* dialog);
// The program's encode settings dialog (Form5) read so: what the main
// window's handlers take.
EncodeSettingsValue EncodeSettingsOfDialog();

// The machine's cores (at least 1): what "自動" means, and the longest list.
unsigned MachineCores();
}  // namespace ts
