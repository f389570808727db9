#pragma once

#include <string>
#include <vector>

class TChartHistory;

// The kept samples of a chart from `from` to `to` seconds as a file in the recorder's
// spreadsheet form ("sep=;" first, fields ended by ";", lines by CR LF, numbers with the
// program's decimal separator): a title line, then one line per time with the time in seconds
// and one column per curve, left empty where a curve has no sample at that time. False with
// the system's reason when the file could not be written.
bool WriteChartData(const TChartHistory& history, const std::vector<std::string>& titles, double from, double to,
                    const std::string& fileName, std::string& error);

// The same text, as it would be written.
std::string ChartDataText(const TChartHistory& history, const std::vector<std::string>& titles, double from,
                          double to);
