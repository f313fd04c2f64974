// One redraw of the envelope strip with 2,000 columns (a long package), 44
// points high and 800 wide as in the transport bar, drawn into an image the
// size of the strip: the median of the rounds as a share of the strip's
// 1/30 s redraw period (target below 5 %). The first round draws the bands
// into the strip's kept picture (and meets the process's first paint); it is
// reported on its own line.
//   build/test/bench/player/bench_envelope_strip [--columns=2000] [--rounds=300]
#include "player/envelope_strip.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int columns = std::max(1, std::atoi(benchsupport::option(argc, argv, "columns", "2000").c_str()));
  const int rounds = std::max(1, std::atoi(benchsupport::option(argc, argv, "rounds", "300").c_str()));

  TLVEnvelope env{columns, {}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> level(0.0f, 1.0f);
  for (int i = 0; i < columns * TALVENEnvelope::valuesPerColumn; ++i) env.v.push_back(level(random));
  double time_s = 0;
  TALVENEnvelopeStrip strip(std::move(env), true, {}, [&time_s] { return TALVENEnvelopeStrip::Playhead{time_s, 600}; });
  strip.resize(800, 44);
  QImage image(strip.size(), QImage::Format_ARGB32_Premultiplied);

  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    time_s = round;  // the playhead moves as it does while playing
    image.fill(Qt::transparent);
    times.push_back(benchsupport::secondsOf([&] { strip.render(&image); }));
  }
  const double first_s = times.front();
  const double redraw_s = benchsupport::median(times);
  const double period_s = TALVENEnvelopeStrip::kRedrawMs / 1000.0;
  std::printf("envelope strip, %d columns, 800 x 44, median of %d redraws: %.3f ms = %.2f %% of its %d ms period "
              "(target < 5 %%)\n",
              columns, rounds, redraw_s * 1e3, 100.0 * redraw_s / period_s, TALVENEnvelopeStrip::kRedrawMs);
  std::printf("  first redraw, drawing the bands: %.3f ms\n", first_s * 1e3);
  return 0;
}
