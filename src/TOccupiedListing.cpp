#include "TOccupiedListing.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "TCentroidTools.h"
#include "TNumberText.h"
#include "TPoint.h"

TOccupiedListing::TOccupiedListing(TPatches* patches)
    : Patches(patches), YearList(TCentroidTools::MakeYearList(patches)) {
    // Without a year there is no line to list: the patches of a file without results are not
    // formatted at all.
    if (!YearList.empty()) FormatCoordinates();
    Starts.push_back(CoordinateText.size());
    Buffer.resize(TNumberText::kMaxInteger + 2 + CoordinateText.size() +
                  (Starts.size() - 1) * (TNumberText::kMaxGeneral + 1));
}

void TOccupiedListing::FormatCoordinates() {
    // The points serve only to format the texts: they are released as soon as that is done.
    std::vector<std::unique_ptr<TPoint>> points;
    for (TPoint* point : Patches->GetCoordinates()) points.emplace_back(point);
    Starts.reserve(points.size() + 1);
    for (const auto& point : points) {
        Starts.push_back(CoordinateText.size());
        TNumberText::AppendGeneral(CoordinateText, point->X());
        CoordinateText += ',';
        TNumberText::AppendGeneral(CoordinateText, point->Y());
        CoordinateText += ',';
    }
}

char* TOccupiedListing::WriteCoordinates(char* out, std::size_t i) const {
    const std::size_t length = Starts[i + 1] - Starts[i];
    std::memcpy(out, CoordinateText.data() + Starts[i], length);
    return out + length;
}

std::string_view TOccupiedListing::Line(int32_t year) {
    // Fetched before the line is begun, so that a failing year formats nothing.
    const std::vector<double> sizes = Patches->GetPatchSizes(year);
    char* out = TNumberText::WriteInteger(Buffer.data(), year);
    *out++ = ':';
    const std::size_t count = std::min(sizes.size(), Starts.size() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        if (!(sizes[i] > 0)) continue;  // zero, negative and NaN abundances are not listed
        out = WriteCoordinates(out, i);
        out = TNumberText::WriteGeneral(out, sizes[i]);
        *out++ = ' ';
    }
    *out++ = '\n';
    return std::string_view(Buffer.data(), static_cast<std::size_t>(out - Buffer.data()));
}
