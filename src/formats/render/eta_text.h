#pragma once
// The remaining-time text beside an export's progress bar ("30s left",
// "1:30 left"), from the job's start and the share of its work done. Any thread
// (the language lookup is read-only while jobs run).
#include <QString>
#include <chrono>

// Empty while at most 2 % is done or at most a second remains; below a minute
// the whole seconds, "s " and the text of "eta_left"; from a minute on
// "m:ss " and that text. Digits are the same in every locale.
QString etaText(std::chrono::steady_clock::time_point start, double fraction,
                std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
