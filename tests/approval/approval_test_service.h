#pragma once
// A local HTTPS approval service for one test: Python's http.server in ssl on
// 127.0.0.1 with a certificate made for this run, answering from a script and
// logging every request (tests/approval/approval_service.py). The client trusts
// the certificate as an extra authority, as it would a real one; nothing else
// is contacted. Also runs client calls on a thread of their own, as the job
// runs them. Header only.
#include "approval/approval_service.h"
#include "core/localized_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace approvaltest {

// One request as the service received it.
struct SeenRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  long long length = 0;
  std::string sha256;

  // The value of the first header of that name; none when absent.
  std::optional<std::string> header(const std::string& name) const {
    for (const auto& [key, value] : headers)
      if (key == name) return value;
    return std::nullopt;
  }
};

// One scripted answer.
struct Answer {
  int status = 200;
  std::string body;
  double delay_s = 0;
};

// While alive, a key resolves to itself, and the keys that take an argument
// show it after a space ("ap_err_status 201"): tests see which text was chosen
// and what it was given.
struct KeyTexts {
  KeyTexts() {
    languageLookup.fill([](const QString& key) {
      static const QStringList formats = {"ap_err_status", "ap_err_toobig", "ap_p_encoding", "ap_p_uploading",
                                          "ap_p_original"};
      return formats.contains(key) ? key + QStringLiteral(" %1") : key;
    });
  }
  ~KeyTexts() { languageLookup.clear(); }
  KeyTexts(const KeyTexts&) = delete;
  KeyTexts& operator=(const KeyTexts&) = delete;
};

// Runs fn on a thread of its own and waits for it.
template <class Fn>
auto onJobThread(Fn fn) {
  using Result = decltype(fn());
  std::optional<Result> result;
  std::unique_ptr<QThread> thread(QThread::create([&] { result.emplace(fn()); }));
  thread->start();
  thread->wait();
  return std::move(*result);
}

class TestService {
 public:
  TestService() {
    const QString folder = QString::fromStdString(testenv::scratchFolder("approval_service"));
    cert_ = folder + "/cert.pem";
    const QString key = folder + "/key.pem";
    if (!QFile::exists(cert_))
      testenv::commandOutput("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key.toStdString() + "' -out '" +
                             cert_.toStdString() + "' 2>/dev/null");
    static int run = 0;
    const QString stem = folder + QStringLiteral("/run%1").arg(++run);
    script_ = stem + ".script.json";
    log_ = stem + ".log";
    const QString portFile = stem + ".port";
    answer({Answer{}});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -S: no site packages to look through, so the interpreter starts sooner.
    process_.start("python3", {"-S", QString::fromStdString(testenv::sourceFile("tests/approval/approval_service.py")),
                               cert_, key, script_, log_, portFile});
    // A loaded machine can take long to start an interpreter; this waits for
    // the service to listen and asserts nothing about the time.
    EXPECT_TRUE(testenv::processEventsUntil([&] { return QFile::exists(portFile); }, 180000));
    QFile port(portFile);
    if (port.open(QIODevice::ReadOnly)) base_ = "https://127.0.0.1:" + QString::fromUtf8(port.readAll());
  }
  ~TestService() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;

  QString base() const { return base_; }
  QString certificatePath() const { return cert_; }
  // The service at this base, trusting this run's certificate.
  TLVApprovalService service() const {
    TLVApprovalService service;
    service.base = base_;
    service.extraAuthorities = QSslCertificate::fromPath(cert_);
    return service;
  }

  // The answers of the next requests (the last one repeats).
  void answer(const std::vector<Answer>& answers) const {
    nlohmann::json list = nlohmann::json::array();
    for (const Answer& a : answers)
      list.push_back({{"status", a.status}, {"body", a.body}, {"delay", a.delay_s}});
    std::ofstream(script_.toStdString(), std::ios::trunc) << list.dump();
  }

  std::vector<SeenRequest> requests() const {
    std::vector<SeenRequest> seen;
    std::ifstream in(log_.toStdString());
    for (std::string line; std::getline(in, line);) {
      const auto entry = nlohmann::json::parse(line);
      SeenRequest request{entry["method"].get<std::string>(), entry["path"].get<std::string>(), {},
                          entry["length"].get<long long>(), entry["sha256"].get<std::string>()};
      for (const auto& header : entry["headers"])
        request.headers.emplace_back(header[0].get<std::string>(), header[1].get<std::string>());
      seen.push_back(std::move(request));
    }
    return seen;
  }
  // Forgets the requests seen so far.
  void clearRequests() const { QFile::remove(log_); }

 private:
  QProcess process_;
  QString cert_;
  QString script_;
  QString log_;
  QString base_;
};

}  // namespace approvaltest
