/*
 * Declares modelo_da_nota() without depending on another header.
 */
#pragma once

int modelo_da_nota();
