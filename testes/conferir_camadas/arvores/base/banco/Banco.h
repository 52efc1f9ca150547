/*
 * Declares banco() and includes nothing, so it adds no dependency.
 */
#pragma once

int banco();
