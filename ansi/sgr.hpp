#pragma once
// Select graphic rendition: applies count values in turn to the console's attribute.
#include <cstdint>

void selectRendition(const std::int16_t* values, int count);
