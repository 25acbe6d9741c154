/*
 * Builds a complete R*Tree from collected boxes and writes it straight into the tree's own tables.
 * Add stores each box rounded outward to floats; Write learns the node size from the existing
 * root, sorts the cells so that neighbours share a leaf, and then makes the levels from the leaves
 * up, each node's box becoming a cell of the level above. The leaf of each feature is noted on the
 * way and written last, in id order. Write uses the collected cells up.
 */
#include "TSpatialIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

namespace rangelib::apps {

namespace {

// The float nearest below (Down) or above (Up) a double, as SQLite's R*Tree rounds.
float Down(double value) {
    // A double beyond the float range must not be cast, so both ends are settled first: 1e39 gives
    // FLT_MAX, still below it, and -1e39 gives minus infinity.
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    // The cast may land on either side of the value. 0.1 becomes 0.1000000015, which is above it,
    // so the next float down is taken.
    float rounded = static_cast<float>(value);
    if (static_cast<double>(rounded) > value)
        rounded = std::nextafter(rounded, -std::numeric_limits<float>::infinity());
    return rounded;
}

// The mirror of Down: 0.7 becomes 0.69999999 as a float, which is below it, and is moved up to
// 0.70000005.
float Up(double value) {
    if (value < -FLT_MAX) return -FLT_MAX;
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    float rounded = static_cast<float>(value);
    if (static_cast<double>(rounded) < value)
        rounded = std::nextafter(rounded, std::numeric_limits<float>::infinity());
    return rounded;
}

void Put16(unsigned char* at, unsigned value) {
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

// Shifting the unsigned form keeps the two's complement bits of a negative id.
void Put64(unsigned char* at, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int k = 0; k < 8; ++k) at[k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
}

// Copies the bit pattern, not the number: 1.0 is stored as the bytes 3F 80 00 00.
void PutFloat(unsigned char* at, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 4; ++k) at[k] = static_cast<unsigned char>(bits >> (24 - 8 * k));
}

// Makes an SQL identifier of any name by doubling the quotes inside it: a"b becomes "a""b".
std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

struct TStatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementCloser>;

// Must follow the failing call directly, since the message is that of the connection's latest
// call.
[[noreturn]] void Fail(sqlite3* db) {
    throw std::runtime_error(sqlite3_errmsg(db));
}

TStatement Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail(db);
    return TStatement(statement);
}

// Binds the numbers (and a blob) and runs the statement once.
void Step(sqlite3* db, sqlite3_stmt* statement, int64_t first, int64_t second) {
    sqlite3_bind_int64(statement, 1, first);
    sqlite3_bind_int64(statement, 2, second);
    if (sqlite3_step(statement) != SQLITE_DONE) Fail(db);
    // Without the reset the next call could not bind new values to the statement.
    sqlite3_reset(statement);
}

}  // namespace

TSpatialIndex::TSpatialIndex(std::string table, std::string column)
    : Tree("rtree_" + table + "_" + column) {}

void TSpatialIndex::Add(int64_t id, double minX, double maxX, double minY, double maxY) {
    Cells.push_back({id, {Down(minX), Up(maxX), Down(minY), Up(maxY)}});
}

void TSpatialIndex::Write(sqlite3* db) {
    const std::string node = Quoted(Tree + "_node");
    // Node 1 is the root; the length of its blob is the size every node must have.
    TStatement size = Prepare(db, "SELECT length(data) FROM " + node + " WHERE nodeno = 1");
    if (sqlite3_step(size.get()) != SQLITE_ROW) Fail(db);
    const int nodeSize = sqlite3_column_int(size.get(), 0);
    // Finalizes the query, so that no read of the node table is open while it is written.
    size.reset();
    constexpr std::size_t kCellBytes = 8 + 4 * 4;
    // A 4-byte header, then 24 bytes a cell: a node of 1228 bytes holds 1224 / 24 = 51 cells.
    const std::size_t capacity =
        nodeSize > 4 ? static_cast<std::size_t>(nodeSize - 4) / kCellBytes : 0;
    // With one cell a node, each level would be as long as the one below it and the loop would
    // never reach a root.
    if (capacity < 2) throw std::runtime_error("the R*Tree " + Tree + " has nodes too small");
    if (Cells.empty()) return;

    // Leaves: slices of whole leaves by x, each slice's cells by y.
    auto centre = [](const TCell& cell, int axis) {
        return static_cast<double>(cell.Box[2 * axis]) + cell.Box[2 * axis + 1];
    };
    std::sort(Cells.begin(), Cells.end(),
              [&](const TCell& a, const TCell& b) { return centre(a, 0) < centre(b, 0); });
    // With 1000 cells and 51 a node: 20 leaves, ceil(sqrt(20)) = 5 slices, 255 cells a slice, so
    // that the cells fill three slices and put 235 in a fourth. A slice is a whole number of
    // leaves, so no leaf but the last is part empty and none spans two slices.
    const std::size_t leaves = (Cells.size() + capacity - 1) / capacity;
    const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    const std::size_t perSlice = slices * capacity;
    for (std::size_t start = 0; start < Cells.size(); start += perSlice) {
        const auto end =
            Cells.begin() + static_cast<std::ptrdiff_t>(std::min(Cells.size(), start + perSlice));
        std::sort(Cells.begin() + static_cast<std::ptrdiff_t>(start), end,
                  [&](const TCell& a, const TCell& b) { return centre(a, 1) < centre(b, 1); });
    }

    TStatement insertNode = Prepare(db, "INSERT INTO " + node + " VALUES (?, ?)");
    TStatement updateRoot = Prepare(db, "UPDATE " + node + " SET data = ? WHERE nodeno = 1");
    TStatement insertParent =
        Prepare(db, "INSERT INTO " + Quoted(Tree + "_parent") + " VALUES (?, ?)");
    TStatement insertRowid =
        Prepare(db, "INSERT INTO " + Quoted(Tree + "_rowid") + " VALUES (?, ?)");

    // Each feature's leaf, to be written in id order (which appends to the table's B-tree). The
    // ids of a layer's features run from 1 up with few gaps: a leaf number per id from the
    // smallest (4 bytes a feature), or (id, leaf) pairs for ids spread wider.
    int64_t lowest = Cells.front().Id, highest = lowest;
    for (const TCell& cell : Cells) {
        lowest = std::min(lowest, cell.Id);
        highest = std::max(highest, cell.Id);
    }
    // Subtracted as unsigned, since ids far apart could overflow a signed difference. 1000
    // features with ids 1 to 3000 are dense: 2999 < 4000.
    const bool dense = static_cast<uint64_t>(highest) - static_cast<uint64_t>(lowest) <
                       4 * static_cast<uint64_t>(Cells.size());
    // 0 marks an id without a feature; no node has that number.
    std::vector<uint32_t> leafOf(dense ? static_cast<std::size_t>(highest - lowest) + 1 : 0, 0);
    std::vector<std::pair<int64_t, int64_t>> rowids;
    if (!dense) rowids.reserve(Cells.size());

    // Level by level: a node per run of `capacity` cells, until the root holds the rest.
    std::vector<unsigned char> blob(static_cast<std::size_t>(nodeSize));
    std::vector<TCell> level = std::move(Cells);
    // A moved-from vector has no guaranteed content; cleared, it makes a second Write leave the
    // tree alone.
    Cells.clear();
    // The root keeps number 1, where its row already exists, so the other nodes start at 2.
    int64_t nextNode = 2;
    for (unsigned depth = 0;; ++depth) {
        // In the example of 1000 cells, the leaves get the numbers 2 to 21, and their 20 boxes
        // then fit in the root, at depth 1.
        const bool root = level.size() <= capacity;
        std::vector<TCell> parents;
        for (std::size_t start = 0; start < level.size(); start += capacity) {
            const std::size_t count = std::min(capacity, level.size() - start);
            const int64_t number = root ? 1 : nextNode++;
            // The buffer is reused, and a shorter node must not keep cells of the one before.
            std::fill(blob.begin(), blob.end(), 0);
            Put16(blob.data(), root ? depth : 0);
            Put16(blob.data() + 2, static_cast<unsigned>(count));
            // An inside-out box, which the first cell replaces whole.
            TCell box = {
                number,
                {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}};
            for (std::size_t k = 0; k < count; ++k) {
                const TCell& cell = level[start + k];
                unsigned char* at = blob.data() + 4 + k * kCellBytes;
                Put64(at, cell.Id);
                for (int c = 0; c < 4; ++c) PutFloat(at + 8 + 4 * c, cell.Box[c]);
                box.Box[0] = std::min(box.Box[0], cell.Box[0]);
                box.Box[1] = std::max(box.Box[1], cell.Box[1]);
                box.Box[2] = std::min(box.Box[2], cell.Box[2]);
                box.Box[3] = std::max(box.Box[3], cell.Box[3]);
                // At depth 0 a cell's id is a feature's, and its leaf is noted for _rowid. Higher
                // up it is a child node's number, and the pair goes into _parent at once.
                if (depth == 0 && dense)
                    leafOf[static_cast<std::size_t>(cell.Id - lowest)] =
                        static_cast<uint32_t>(number);
                else if (depth == 0)
                    rowids.emplace_back(cell.Id, number);
                else
                    Step(db, insertParent.get(), cell.Id, number);
            }
            sqlite3_stmt* write = root ? updateRoot.get() : insertNode.get();
            // The insert takes the number and then the blob; the root's update takes the blob
            // alone, as its first parameter. SQLite gets its own copy, because the buffer is
            // filled again for the next node.
            int blobAt = 1;
            if (!root) sqlite3_bind_int64(write, blobAt++, number);
            sqlite3_bind_blob(write, blobAt, blob.data(), nodeSize, SQLITE_TRANSIENT);
            if (sqlite3_step(write) != SQLITE_DONE) Fail(db);
            sqlite3_reset(write);
            parents.push_back(box);
        }
        if (root) break;
        level = std::move(parents);
    }
    for (std::size_t k = 0; k < leafOf.size(); ++k)
        if (leafOf[k] != 0)
            Step(db, insertRowid.get(), lowest + static_cast<int64_t>(k), leafOf[k]);
    std::sort(rowids.begin(), rowids.end());
    for (const auto& [id, leaf] : rowids) Step(db, insertRowid.get(), id, leaf);
}

}  // namespace rangelib::apps
