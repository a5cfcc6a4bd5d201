/*
 * Applies a macro to each item of an argument list during preprocessing; KEST_FIELDS builds a
 * record's field table with it. KEST_FOR_EACH picks the KEST_FE_ macro that matches the number of
 * items, which handles the first item and hands the rest to the next lower one. The preprocessor
 * does not expand a macro inside its own expansion, so a chain of numbered macros stands in for a
 * loop.
 */
#pragma once

// KEST_FOR_EACH(M, ctx, a, b, c) expands to M(ctx, a) M(ctx, b) M(ctx, c), for up to 32 items.
#define KEST_FE_1(M, C, x) M(C, x)
// Nothing is put between the expansions, so M brings its own separator: KEST_FIELD_ENTRY ends in a
// comma, and the one left after the last field is allowed inside std::tuple{...}.
#define KEST_FE_2(M, C, x, ...) M(C, x) KEST_FE_1(M, C, __VA_ARGS__)
#define KEST_FE_3(M, C, x, ...) M(C, x) KEST_FE_2(M, C, __VA_ARGS__)
#define KEST_FE_4(M, C, x, ...) M(C, x) KEST_FE_3(M, C, __VA_ARGS__)
#define KEST_FE_5(M, C, x, ...) M(C, x) KEST_FE_4(M, C, __VA_ARGS__)
#define KEST_FE_6(M, C, x, ...) M(C, x) KEST_FE_5(M, C, __VA_ARGS__)
#define KEST_FE_7(M, C, x, ...) M(C, x) KEST_FE_6(M, C, __VA_ARGS__)
#define KEST_FE_8(M, C, x, ...) M(C, x) KEST_FE_7(M, C, __VA_ARGS__)
#define KEST_FE_9(M, C, x, ...) M(C, x) KEST_FE_8(M, C, __VA_ARGS__)
#define KEST_FE_10(M, C, x, ...) M(C, x) KEST_FE_9(M, C, __VA_ARGS__)
#define KEST_FE_11(M, C, x, ...) M(C, x) KEST_FE_10(M, C, __VA_ARGS__)
#define KEST_FE_12(M, C, x, ...) M(C, x) KEST_FE_11(M, C, __VA_ARGS__)
#define KEST_FE_13(M, C, x, ...) M(C, x) KEST_FE_12(M, C, __VA_ARGS__)
#define KEST_FE_14(M, C, x, ...) M(C, x) KEST_FE_13(M, C, __VA_ARGS__)
#define KEST_FE_15(M, C, x, ...) M(C, x) KEST_FE_14(M, C, __VA_ARGS__)
#define KEST_FE_16(M, C, x, ...) M(C, x) KEST_FE_15(M, C, __VA_ARGS__)
#define KEST_FE_17(M, C, x, ...) M(C, x) KEST_FE_16(M, C, __VA_ARGS__)
#define KEST_FE_18(M, C, x, ...) M(C, x) KEST_FE_17(M, C, __VA_ARGS__)
#define KEST_FE_19(M, C, x, ...) M(C, x) KEST_FE_18(M, C, __VA_ARGS__)
#define KEST_FE_20(M, C, x, ...) M(C, x) KEST_FE_19(M, C, __VA_ARGS__)
#define KEST_FE_21(M, C, x, ...) M(C, x) KEST_FE_20(M, C, __VA_ARGS__)
#define KEST_FE_22(M, C, x, ...) M(C, x) KEST_FE_21(M, C, __VA_ARGS__)
#define KEST_FE_23(M, C, x, ...) M(C, x) KEST_FE_22(M, C, __VA_ARGS__)
#define KEST_FE_24(M, C, x, ...) M(C, x) KEST_FE_23(M, C, __VA_ARGS__)
#define KEST_FE_25(M, C, x, ...) M(C, x) KEST_FE_24(M, C, __VA_ARGS__)
#define KEST_FE_26(M, C, x, ...) M(C, x) KEST_FE_25(M, C, __VA_ARGS__)
#define KEST_FE_27(M, C, x, ...) M(C, x) KEST_FE_26(M, C, __VA_ARGS__)
#define KEST_FE_28(M, C, x, ...) M(C, x) KEST_FE_27(M, C, __VA_ARGS__)
#define KEST_FE_29(M, C, x, ...) M(C, x) KEST_FE_28(M, C, __VA_ARGS__)
#define KEST_FE_30(M, C, x, ...) M(C, x) KEST_FE_29(M, C, __VA_ARGS__)
#define KEST_FE_31(M, C, x, ...) M(C, x) KEST_FE_30(M, C, __VA_ARGS__)
#define KEST_FE_32(M, C, x, ...) M(C, x) KEST_FE_31(M, C, __VA_ARGS__)

// Gives back its 33rd argument. The items come first and push the macro names to the right, so the
// name that lands there depends on the item count.
#define KEST_FE_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17,  \
                     _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32,   \
                     NAME, ...)                                                                   \
    NAME
// With a, b, c the items fill _1 to _3 and KEST_FE_32 down to KEST_FE_4 fill _4 to _32, leaving
// KEST_FE_3 as NAME. An empty list still counts as one empty item, so a case without fields needs
// KEST_CASE_EMPTY. Raising the limit takes a new KEST_FE_ macro, a new parameter and a new leading
// name together.
#define KEST_FOR_EACH(M, C, ...)                                                                  \
    KEST_FE_PICK(__VA_ARGS__, KEST_FE_32, KEST_FE_31, KEST_FE_30, KEST_FE_29, KEST_FE_28,         \
                 KEST_FE_27, KEST_FE_26, KEST_FE_25, KEST_FE_24, KEST_FE_23, KEST_FE_22,          \
                 KEST_FE_21, KEST_FE_20, KEST_FE_19, KEST_FE_18, KEST_FE_17, KEST_FE_16,          \
                 KEST_FE_15, KEST_FE_14, KEST_FE_13, KEST_FE_12, KEST_FE_11, KEST_FE_10,          \
                 KEST_FE_9, KEST_FE_8, KEST_FE_7, KEST_FE_6, KEST_FE_5, KEST_FE_4, KEST_FE_3,     \
                 KEST_FE_2, KEST_FE_1)                                                            \
    (M, C, __VA_ARGS__)
