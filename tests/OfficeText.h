#pragma once
// What LibreOffice makes of a file the program wrote: an independent reader for documents.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/os/Process.h"

// The text LibreOffice lays a document out to, page by page (pages end with a form feed), or
// nothing where LibreOffice or pdftotext is not installed.
inline std::optional<std::string> LibreOfficeText(const std::filesystem::path& file) {
  const std::string office = "/usr/bin/soffice";
  const std::string pdftotext = "/usr/bin/pdftotext";
  if (!std::filesystem::exists(office) || !std::filesystem::exists(pdftotext)) return std::nullopt;
  const std::filesystem::path folder = file.parent_path() / "pdf";
  std::filesystem::create_directories(folder / "profile");
  TProcessOptions options;
  options.NullInput = true;
  options.OutputFile = (folder / "office.log").string();
  TProcess convert;
  // A profile of its own, so that no running office and no user settings take part.
  EXPECT_TRUE(convert.Start({office, "-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                             "--convert-to", "pdf", "--outdir", folder.string(), file.string()},
                            options))
      << convert.Error();
  EXPECT_EQ(convert.WaitFor(), 0);
  const std::filesystem::path pdf = folder / (file.stem().string() + ".pdf");
  options.OutputFile = (folder / "text.log").string();
  TProcess text;
  EXPECT_TRUE(text.Start({pdftotext, "-layout", pdf.string(), (folder / "text.txt").string()}, options));
  EXPECT_EQ(text.WaitFor(), 0);
  std::ifstream in(folder / "text.txt", std::ios::binary);
  std::string result((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  return result;
}
