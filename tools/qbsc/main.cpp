// qbsc: compiles script sources (.qbs) into compiled scripts (.qbx) with the
// engine's own compiler, so a game's build and the engine give the same bytes.
//
//   qbsc [-o OUT] FILE.qbs...   OUT is the output file for one source, or the
//                               output folder for several or when it ends in
//                               '/' (made when missing); else beside each
//   qbsc --signature            the command-table signature the files carry
//   qbsc --reference            the command reference page (docs/commands.md)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tool_arguments.h"
#include "command_summaries.h"
#include "script/command_table.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: qbsc [-o OUT] FILE.qbs...\n"
    "       qbsc --signature\n"
    "       qbsc --reference\n"
    "  compiles script sources into compiled scripts (.qbx) with the engine's own compiler;\n"
    "  OUT is the output file for one source, or the output folder for several or when it\n"
    "  ends in '/' (made when missing), else each is written beside its source.\n"
    "  --signature prints the command-table signature compiled files carry, --reference\n"
    "  the command reference page (docs/commands.md).\n";

int Usage() { return tools::UsageError(kUsage); }

// Named as the engine looks for it: only a script extension is replaced,
// so "day1.5" compiles to day1.5.qbx, not day1.qbx.
fs::path CompiledName(const fs::path& source) {
  std::string extension = source.extension().string();
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  fs::path target = source;
  if (extension == ".qbs" || extension == ".qbx") return target.replace_extension(".qbx");
  return target += ".qbx";
}

bool ReadWhole(const fs::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Written beside the target and renamed over it, so a failed write leaves
// any older file whole.
bool WriteWhole(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(temp, path, error);
  if (error) fs::remove(temp, error);
  return !error;
}

bool CompileOne(const fs::path& source, const fs::path& target) {
  std::string text;
  if (!ReadWhole(source, &text)) {
    std::fprintf(stderr, "%s: cannot read\n", source.string().c_str());
    return false;
  }
  const emaki::CompileResult result = emaki::CompileScript(text);
  for (const std::string& line : emaki::CompileReport(source.string(), result))
    std::fprintf(stderr, "%s\n", line.c_str());
  if (!result.ok()) return false;
  const std::vector<uint8_t> bytes = emaki::EncodeCompiledScript(result.script);
  // The engine would refuse a file it cannot check; so does the tool.
  emaki::CompiledScript check;
  if (const auto error = emaki::DecodeCompiledScript(bytes, &check); error != emaki::ScriptFileError::kNone) {
    std::fprintf(stderr, "%s: %s\n", source.string().c_str(), emaki::ScriptFileErrorText(error));
    return false;
  }
  if (!WriteWhole(target, bytes)) {
    std::fprintf(stderr, "%s: cannot write\n", target.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> sources;
  fs::path out;
  for (int i = 1; i < argc; ++i)
    if (tools::AsksForHelp(argv[i])) return tools::PrintUsage(kUsage);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--signature") {
      std::printf("0x%08X\n", emaki::CommandSignature());
      return 0;
    }
    if (arg == "--reference") {
      std::string page;
      std::string error;
      if (!qbsc::CommandReference(&page, &error)) {
        std::fprintf(stderr, "qbsc: the command reference is incomplete:\n%s", error.c_str());
        return 1;
      }
      std::fwrite(page.data(), 1, page.size(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (arg == "-o") {
      if (++i >= argc) return Usage();
      out = argv[i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      sources.emplace_back(arg);
    }
  }
  if (sources.empty()) return Usage();
  // A name ending in a separator ("ScrBin/") is a folder, made when missing.
  const bool outIsFolder = !out.empty() && (sources.size() > 1 || fs::is_directory(out) || !out.has_filename());
  if (outIsFolder) {
    std::error_code error;
    fs::create_directories(out, error);
  }
  bool ok = true;
  for (const fs::path& source : sources) {
    fs::path target = CompiledName(source);
    if (outIsFolder)
      target = out / target.filename();
    else if (!out.empty())
      target = out;
    ok = CompileOne(source, target) && ok;
  }
  return ok ? 0 : 1;
}
