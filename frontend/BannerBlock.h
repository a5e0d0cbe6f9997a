#pragma once

// The three lines every stage program starts with: banner, credit, blank.
void BannerBlock();
