// Parsing speed of realistic URLs, to compare later changes against (not a test).
// Run: build/bench/url/url_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// Each set is parsed twice: by Url::parse, and by the state machine alone (the parser before its
// plain road), so one interleaved run compares the two on the same inputs.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/url/parser.h"
#include "platform/url/url.h"

namespace {

using platform::url::Url;
using platform::url::detail::BasicParser;

constexpr std::string_view kBase = "https://workspace.example.com/app/inbox/thread?id=42#top";

// What a workspace window navigates to: absolute pages, API calls, IDN and IP hosts.
const std::vector<std::string_view> kAbsolute = {
    "https://workspace.example.com/",
    "https://workspace.example.com/app/inbox?folder=unread&page=2#message-1839",
    "https://login.example.com/oauth2/authorize?client_id=korvana&redirect_uri=https%3A%2F%2Fworkspace.example.com%2Fcallback&response_type=code&scope=openid%20profile&state=af0ifjsldkj",
    "https://cdn.example.net/static/js/app.3f9c2d1e.chunk.js",
    "https://office.example.com/documents/2026/Quarterly%20Report.docx?action=edit&wdOrigin=OFFICECOM",
    "http://localhost:8080/api/workspace-info",
    "http://127.0.0.1:3000/health",
    "http://[::1]:8443/api/v1/events?since=1700000000",
    "https://[2001:db8:85a3::8a2e:370:7334]/status",
    "https://b\xC3\xBC" "cher.example/kategorie/romane?sort=neu",
    "https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/path",
    "https://user:secret@files.example.org:8443/share/a/b/../c/./d.txt",
    "korvana://open?server=https%3A%2F%2Fworkspace.example.com",
    "wss://push.example.com/socket?token=eyJhbGciOiJIUzI1NiJ9",
    "mailto:support@example.com?subject=Hello",
    "blob:https://workspace.example.com/550e8400-e29b-41d4-a716-446655440000",
};

// Plain ASCII URLs of special schemes as pages, scripts and APIs of a workspace use them.
const std::vector<std::string_view> kPlainAscii = {
    "https://workspace.example.com/",
    "https://workspace.example.com/app/inbox",
    "https://workspace.example.com/app/inbox/thread/1839?folder=unread&page=2#message-1839",
    "https://workspace.example.com/api/v2/messages?since=2026-12-01T00:00:00Z&limit=50",
    "https://cdn.example.net/static/js/app.3f9c2d1e.chunk.js",
    "https://cdn.example.net/static/css/main.8a1b2c3d.css",
    "https://fonts.example-static.com/s/inter/v12/UcCO3FwrK3iLTeHuS_fvQtMwCp50KnMw2boKoduKmMEVuLyfAZ9hiA.woff2",
    "https://images.example.com/avatars/u/4821/64x64.png?v=3",
    "https://login.example.com/oauth2/authorize?client_id=korvana&response_type=code&scope=openid+profile&state=af0ifjsldkj",
    "https://office.example.com/documents/2026/Quarterly%20Report.docx?action=edit",
    "http://localhost:8080/api/workspace-info",
    "http://127.0.0.1:3000/health",
    "wss://push.example.com/socket?token=eyJhbGciOiJIUzI1NiJ9",
    "https://www.example.org/en-US/docs/Web/API/URL",
    "https://github.example.com/korvana/workspace/pull/16/files#diff-7a9c",
    "https://telemetry.example.com/v1/collect",
};

const std::vector<std::string_view> kRelative = {
    "/app/calendar?view=week",
    "../settings/profile#avatar",
    "?id=43",
    "attachments/report.pdf",
};

using ParseFunction = std::expected<Url, platform::url::ParseError> (*)(std::string_view);

std::expected<Url, platform::url::ParseError> by_parse(std::string_view input) {
  return Url::parse(input);
}

std::expected<Url, platform::url::ParseError> by_states(std::string_view input) {
  return BasicParser::parse_by_states(input, nullptr);
}

void BM_Parse(benchmark::State& state, const std::vector<std::string_view>* inputs,
              ParseFunction parse) {
  for (auto _ : state) {
    for (const std::string_view input : *inputs) {
      auto url = parse(input);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs->size()));
}
BENCHMARK_CAPTURE(BM_Parse, absolute, &kAbsolute, by_parse);
BENCHMARK_CAPTURE(BM_Parse, absolute_by_states, &kAbsolute, by_states);
BENCHMARK_CAPTURE(BM_Parse, plain_ascii, &kPlainAscii, by_parse);
BENCHMARK_CAPTURE(BM_Parse, plain_ascii_by_states, &kPlainAscii, by_states);

void BM_ParseRelative(benchmark::State& state) {
  const auto base = Url::parse(kBase);
  if (!base) {
    state.SkipWithError("base does not parse");
    return;
  }
  for (auto _ : state) {
    for (const std::string_view input : kRelative) {
      auto url = Url::parse(input, &*base);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRelative.size()));
}
BENCHMARK(BM_ParseRelative);

void BM_ParseAndSerialize(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string_view input : kAbsolute) {
      auto url = Url::parse(input);
      if (url) {
        auto href = url->href();
        auto origin = url->origin();
        benchmark::DoNotOptimize(href);
        benchmark::DoNotOptimize(origin);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kAbsolute.size()));
}
BENCHMARK(BM_ParseAndSerialize);

}  // namespace
