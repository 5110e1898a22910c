#pragma once
// The output format chooser: the MPEG Layer-3 formats the codec layer writes
// (its sample rates, mono or stereo, the constant bit rates valid at each
// rate). It opens on the current format and yields a complete 30-byte record.
#include <QDialog>
#include <cstdint>

#include "encoding/output_format.h"

class QComboBox;
class QPushButton;

class TFormatChooser : public QDialog {
  Q_OBJECT
 public:
  // Opens on current (its nearest offered format).
  explicit TFormatChooser(const ts::MpegLayer3WaveFormat& current, QWidget* parent = nullptr);

  // The format the controls show now.
  ts::MpegLayer3WaveFormat Chosen() const;
  // Shows the format, as far as it is offered (for tests and the opening).
  void Select(std::uint16_t channels, std::uint32_t sampleRate, unsigned kbps);

  QComboBox* RateBox;      // sample rates
  QComboBox* ChannelBox;   // "Mono", "Stereo"
  QComboBox* BitRateBox;   // kbit/s valid at the chosen rate
  QPushButton* OkButton;
  QPushButton* CancelButton;

 private:
  void FillBitRates(unsigned keepKbps);
};

namespace ts {

// Runs the chooser modally (through the prompts) on format; on OK writes the
// chosen record into format (at most size bytes of it) and returns true. On
// any other result format stays as it was.
bool ChooseOutputFormat(QWidget* owner, MpegLayer3WaveFormat& format, std::uint32_t size);

}  // namespace ts
