#pragma once
// The arithmetic of the ADM import window's rows, as plain functions: which
// rows are included, how a row moves, its kind and category colours and its
// position text, and the merge of buffered features into the rows. Any thread.
#include "project/adm_class.h"

#include <map>
#include <string>
#include <vector>

// The named colours of the window; the view turns them into the desktop's.
enum class ADMColour { purple, red, pink, blue, green, yellow, mint, teal, orange, gray, secondary };

// A bed channel: kind exactly "bed".
bool admIsBed(const TLVADMClass& row);
// The number of keys of the row's trajectory; two or more move the row.
int admMotionCount(const TLVADMClass& row);
bool admIsMoving(const TLVADMClass& row);

// The rows not excluded, in row order, and their number.
std::vector<TLVADMClass> admIncludedRows(const std::vector<TLVADMClass>& rows);
int admIncludedCount(const std::vector<TLVADMClass>& rows);

// The chip colour of a category, by its exact text; gray for any other.
ADMColour admCategoryColour(const std::string& category);

// The kind cell: "bed.double.fill" in purple for a bed, else "figure.walk" in
// orange for a moving row and "circle.fill" in the secondary colour for a static one.
struct ADMSymbol {
  const char* symbol;
  ADMColour colour;
};
ADMSymbol admKindSymbol(const TLVADMClass& row);
// The symbol of the motion cell: the curve for a moving row, the pin for a static one.
const char* admMotionSymbol(const TLVADMClass& row);

// x, y and z with two decimals and two blanks between them, always with a point.
std::string admPositionText(float x, float y, float z);

// Sets each buffered row's features (a later result for an index replaced the
// earlier one when it was buffered), drops entries at or beyond the last row,
// and empties the buffer. The indices of the rows that changed, ascending.
std::vector<int> admMergeFeatures(std::vector<TLVADMClass>& rows, std::map<int, TLVStemFeatures>& buffer);
