/*
 * Turns requests and results into single text lines and back. Each line is a leading word followed
 * by key=value fields, which are looked up by key, so their order is free except for the save
 * path. A failure travels as "fail" and its message instead of fields, and an answer that is not
 * understood also becomes a result that is not ok.
 */
#include "protocol.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace sidebyside
{

namespace
{

// "word key=value key=value ..." into its fields; the word is returned in `word`.
std::map<std::string, std::string> Fields(const std::string& line, std::string& word)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(line);
    in >> word;
    std::string item;
    while (in >> item)
    {
        const std::size_t eq = item.find('=');
        // Splits at the first '=' only, so a value may contain more of them; a repeated key keeps
        // its last value.
        if (eq != std::string::npos)
            fields[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return fields;
}

// A missing key reads as 0, not as the default in the struct, so both ends must agree on the key
// names.
double Number(const std::map<std::string, std::string>& f, const char* key)
{
    const auto it = f.find(key);
    return it == f.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
}

} // namespace

std::string ToLine(const MeasureRequest& r)
{
    char text[256];
    // Nine significant digits bring a float such as the scale back unchanged.
    std::snprintf(text, sizeof text,
                  "measure sprites=%d scale=%.9g warmup=%d warmup_s=%.9g frames=%d budget_s=%.9g",
                  r.sprites, double(r.scale), r.warmupFrames, r.warmupSeconds, r.maxFrames,
                  r.budgetSeconds);
    std::string line = text;
    // The path goes last and whole: it may hold spaces.
    if (!r.savePath.empty())
        line += " save=" + r.savePath;
    return line;
}

std::optional<MeasureRequest> ParseRequest(const std::string& line)
{
    std::string word;
    const auto f = Fields(line, word);
    if (word != "measure")
        return std::nullopt;
    MeasureRequest r;
    r.sprites = int(Number(f, "sprites"));
    r.scale = float(Number(f, "scale"));
    r.warmupFrames = int(Number(f, "warmup"));
    r.warmupSeconds = Number(f, "warmup_s");
    r.maxFrames = int(Number(f, "frames"));
    r.budgetSeconds = Number(f, "budget_s");
    const std::size_t save = line.find(" save=");
    // Taken from the raw line because Fields cuts at spaces; 6 is the length of " save=".
    if (save != std::string::npos)
        r.savePath = line.substr(save + 6);
    return r;
}

std::string ToLine(const MeasureResult& r)
{
    if (!r.ok)
        return "fail " + r.problem;
    char text[320];
    std::snprintf(text, sizeof text,
                  "result frames=%d median_ms=%.6f min_ms=%.6f max_ms=%.6f cpu_ms=%.6f lit=%llu "
                  "stray=%llu footprint=%llu digest=%016llx threads=%d allocations=%.3f",
                  r.frames, r.medianMs, r.minMs, r.maxMs, r.cpuMs,
                  static_cast<unsigned long long>(r.lit), static_cast<unsigned long long>(r.stray),
                  static_cast<unsigned long long>(r.footprint),
                  static_cast<unsigned long long>(r.digest), r.threads, r.allocations);
    return text;
}

MeasureResult ParseResult(const std::string& line)
{
    MeasureResult r;
    if (line.rfind("fail", 0) == 0)
    {
        // Skips the five characters of "fail "; a bare "fail" still gets a message, since an empty
        // problem would not show as a failure in the report.
        r.problem = line.size() > 5 ? line.substr(5) : "failed";
        return r;
    }
    std::string word;
    const auto f = Fields(line, word);
    if (word != "result")
    {
        r.problem = "unexpected answer: " + line;
        return r;
    }
    r.ok = true;
    r.frames = int(Number(f, "frames"));
    r.medianMs = Number(f, "median_ms");
    r.minMs = Number(f, "min_ms");
    r.maxMs = Number(f, "max_ms");
    r.cpuMs = Number(f, "cpu_ms");
    // The counts pass through a double, which is exact up to 2^53.
    r.lit = std::uint64_t(Number(f, "lit"));
    r.stray = std::uint64_t(Number(f, "stray"));
    r.footprint = std::uint64_t(Number(f, "footprint"));
    // The digest uses all 64 bits, more than a double holds exactly, so it is read as a
    // hexadecimal integer and not through Number.
    if (const auto it = f.find("digest"); it != f.end())
        r.digest = std::strtoull(it->second.c_str(), nullptr, 16);
    r.threads = int(Number(f, "threads"));
    r.allocations = Number(f, "allocations");
    return r;
}

} // namespace sidebyside
