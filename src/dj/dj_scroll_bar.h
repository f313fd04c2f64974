#pragma once
// The DJ views' scroll bars: slim, on no track of their own, the handle in
// "textDim". Main thread only.
class QScrollArea;

// Styles the area's vertical and horizontal bars now and whenever the theme changes.
void styleDJScrollBars(QScrollArea& area);
