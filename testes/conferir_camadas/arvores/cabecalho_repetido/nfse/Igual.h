/*
 * Declares igual(); app holds a header with this same name.
 */
#pragma once

int igual();
