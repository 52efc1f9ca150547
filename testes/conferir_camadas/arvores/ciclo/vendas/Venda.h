/*
 * Declares venda() without depending on another header.
 */
#pragma once

int venda();
