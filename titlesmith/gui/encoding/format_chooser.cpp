/*
 * Lets the user pick an MP3 output format from the sample rates and bit rates the codec layer
 * lists. The bit rate list depends on the sample rate, so each rate change refills it and keeps
 * the nearest bit rate. ChooseOutputFormat runs the dialog and copies the result out after an
 * accept.
 */
#include "gui/encoding/format_chooser.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "app/form_base.h"
#include "platform/codec_manager.h"
#include "platform_qt/prompts.h"

TFormatChooser::TFormatChooser(const ts::MpegLayer3WaveFormat& current, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("サウンドの選択"));
  setFont(ts::ProgramFont());
  RateBox = new QComboBox(this);
  for (std::uint32_t r : ts::acm::Mp3SampleRates()) RateBox->addItem(QString::number(r) + QStringLiteral(" Hz"), r);
  ChannelBox = new QComboBox(this);
  ChannelBox->addItem(QStringLiteral("Mono"), 1);
  ChannelBox->addItem(QStringLiteral("Stereo"), 2);
  BitRateBox = new QComboBox(this);
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("形式: MPEG Layer-3"), this), 0, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("サンプリングレート"), this), 1, 0);
  grid->addWidget(RateBox, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("チャンネル"), this), 2, 0);
  grid->addWidget(ChannelBox, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("ビットレート"), this), 3, 0);
  grid->addWidget(BitRateBox, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  grid->addLayout(buttons, 4, 0, 1, 2);

  // Bytes per second become kbit/s: 16000 * 8 / 1000 = 128. The 64-bit product cannot overflow for
  // a large byte rate.
  Select(current.wfx.nChannels, current.wfx.nSamplesPerSec,
         static_cast<unsigned>(std::uint64_t{current.wfx.nAvgBytesPerSec} * 8 / 1000));
  // The selected bit rate is read before FillBitRates clears the list that holds it.
  connect(RateBox, &QComboBox::currentIndexChanged, this, [this] { FillBitRates(BitRateBox->currentData().toUInt()); });
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormatChooser::FillBitRates(unsigned keepKbps) {
  const std::uint32_t rate = RateBox->currentData().toUInt();
  const unsigned nearest = ts::acm::NearestMp3BitRate(rate, keepKbps);
  // Clearing and refilling would otherwise signal passing selections to whoever listens to the
  // box.
  const QSignalBlocker block(BitRateBox);
  BitRateBox->clear();
  for (unsigned k : ts::acm::Mp3BitRates(rate)) {
    BitRateBox->addItem(QString::number(k) + QStringLiteral(" kbit/s"), k);
    if (k == nearest) BitRateBox->setCurrentIndex(BitRateBox->count() - 1);
  }
}

void TFormatChooser::Select(std::uint16_t channels, std::uint32_t sampleRate, unsigned kbps) {
  // The nearest offered rate when the current one is not offered.
  const auto& rates = ts::acm::Mp3SampleRates();
  // Linear search for the smallest distance; on a tie the earlier rate stays, since the comparison
  // is strict. The lambda subtracts the smaller value from the larger because unsigned differences
  // would wrap: 44100 against a wanted 44000 gives 100 either way round.
  std::size_t best = 0;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    const auto d = [&](std::uint32_t r) { return r > sampleRate ? r - sampleRate : sampleRate - r; };
    if (d(rates[i]) < d(rates[best])) best = i;
  }
  {
    // Blocked so that the rate change does not refill the bit rates around the old selection; the
    // call below fills them around kbps, even when the index did not change.
    const QSignalBlocker block(RateBox);
    RateBox->setCurrentIndex(static_cast<int>(best));
  }
  // Channel counts other than 1 show as Stereo.
  ChannelBox->setCurrentIndex(channels == 1 ? 0 : 1);
  FillBitRates(kbps);
}

ts::MpegLayer3WaveFormat TFormatChooser::Chosen() const {
  return ts::acm::Mp3Format(static_cast<std::uint16_t>(ChannelBox->currentData().toUInt()),
                            RateBox->currentData().toUInt(), BitRateBox->currentData().toUInt());
}

namespace ts {

bool ChooseOutputFormat(QWidget* owner, MpegLayer3WaveFormat& format, std::uint32_t size) {
  TFormatChooser chooser(format, owner);
  if (CurrentPrompts().ShowModal(&chooser) != QDialog::Accepted) return false;
  const MpegLayer3WaveFormat chosen = chooser.Chosen();
  // A size below the record's copies just its leading bytes and leaves the rest of format as it
  // was.
  std::memcpy(&format, &chosen, std::min<std::size_t>(size, sizeof chosen));
  return true;
}

}  // namespace ts
