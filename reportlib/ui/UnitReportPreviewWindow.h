#pragma once
// The preview of a prepared FastReport run, with printing and saving as PDF.

#include <QDialog>

#include <string>
#include <vector>

class QTextBrowser;

class TFormReportPreview : public QDialog {
  Q_OBJECT
public:
  TFormReportPreview(const std::string& html, const std::vector<std::string>& notDrawn,
                     QWidget* parent = nullptr);
  QTextBrowser* Page() const { return FPage; }
  void Print();
  // Writes the report as a PDF file; false when it cannot be written.
  bool SaveAsPdf(const QString& fileName);

private:
  QTextBrowser* FPage;
};

void ShowReportPreview(const std::string& html, const std::vector<std::string>& notDrawn);
