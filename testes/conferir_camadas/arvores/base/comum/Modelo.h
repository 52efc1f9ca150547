/*
 * Declares modelo() without depending on another header.
 */
#pragma once

int modelo();
