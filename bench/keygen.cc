// Without arguments, the floor of web-console: one RSA-2048 key pair and its public PEM, made as
// the plugin makes them, on a worker thread. It prints the same key line as the program's timing
// trace, so that the benchmark can take the key's time out of both.
//
// With --compare N: N keys made by OpenSSL's single call and N with the two primes searched for on
// two threads, alternated in this process, and the medians of both with 95% intervals:
//   sequential=MEDIAN,LOW,HIGH two_threads=MEDIAN,LOW,HIGH ratio=MEDIAN,LOW,HIGH   (ms; ratio two/one)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crypto/background_rsa_key.h"
#include "platform/crypto/openssl_setup.h"
#include "platform/speedups/rsa_public_der.h"
#include "platform/speedups/two_prime_rsa_key.h"
#include "stats.h"

namespace {

int OneKeyPair() {
  orx::crypto::BackgroundRsaKey pending(2048, orx::speedups::GenerateRsaKeyOnTwoThreads);
  auto key = pending.Take();
  if (!key) return 1;
  auto pem = orx::speedups::EncodePublicKeyPem(*key);
  if (!pem) return 1;
  std::printf("%s\n", orx::crypto::KeyTimeLine(pending.generation_time()).c_str());
  return 0;
}

template <class Generate>
double TimeOne(Generate generate) {
  auto start = std::chrono::steady_clock::now();
  auto key = generate(2048, nullptr);
  if (!key) {
    std::fprintf(stderr, "bench_keygen: %s\n", key.error().message().c_str());
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int Compare(int n) {
  orx::crypto::SetUpOpenSsl();
  std::vector<double> one, two;
  for (int i = 0; i < n; ++i) {
    one.push_back(TimeOne(orx::crypto::GenerateRsaKey));
    two.push_back(TimeOne(orx::speedups::GenerateRsaKeyOnTwoThreads));
  }
  auto print = [](const char* name, const orx::bench::Figure& f) {
    std::printf("%s=%.3f,%.3f,%.3f ", name, f.median, f.low, f.high);
  };
  print("sequential", orx::bench::MedianWithInterval(one));
  print("two_threads", orx::bench::MedianWithInterval(two));
  print("ratio", orx::bench::BootstrapMedians(two, one, false, [](double a, double b) { return a / b; }));
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return OneKeyPair();
  if (argc == 3 && std::strcmp(argv[1], "--compare") == 0 && std::atoi(argv[2]) >= 2)
    return Compare(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: %s [--compare N]\n", argv[0]);
  return 2;
}
