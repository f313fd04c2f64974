#pragma once
// A movie player the test steers: its current time and rate are set by hand,
// and every call is recorded in order.
#include "platform/movie_player.h"
#include "support/test_env.h"

#include <limits>
#include <string>
#include <vector>

class FakeMoviePlayer final : public MoviePlayer {
 public:
  void replaceItem(const QString& path) override {
    calls.push_back("item " + path.toStdString());
    item = path;
  }
  void play() override {
    calls.push_back("play");
    rateNow = 1.0;
  }
  void pause() override {
    calls.push_back("pause");
    rateNow = 0.0;
  }
  double rate() const override { return rateNow; }
  double currentTime() const override { return now; }
  void seek(double time_s) override {
    calls.push_back("seek " + testenv::fixedText(time_s, 6));
    seeks.push_back(time_s);
  }

  QString item;
  double rateNow = 0.0;
  double now = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::string> calls;
  std::vector<double> seeks;
};
