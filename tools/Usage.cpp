/*
 * Supplies the tool's two usage texts, a short one and the full help, each as one string literal.
 * Literals have static storage, so a caller may keep the pointer for the life of the program and
 * must not free or modify it. Neither function computes anything: option names, defaults, limits
 * and exit codes are typed in by hand. Changing an option elsewhere therefore leaves these texts
 * as they were until they are edited too.
 */
#include "Usage.h"

// The four forms of invocation listed here also open HelpText, in slightly different wording: the
// batch form shows a sample pattern here and the word PATTERN there. A form that is added, renamed
// or removed has to be changed in both. Single options are left out on purpose of length; the last
// line sends the user to --help for them, so the text stays a few lines long and does not push the
// error message off the screen.
const char *ShortUsage() {
    // Adjacent literals are joined into one string with nothing between them, so each piece
    // carries its own \n; leaving one out would run two forms together on a line. The seven spaces
    // that open the later forms match the width of "usage: " and keep the program names in one
    // column. The %04d is plain text for the user, so the string has to be printed as data,
    // through fputs or a %s, and not passed as a printf format.
    return "usage: pdf417-encode [options] MESSAGE -o FILE.png|.pbm|.svg|-\n"
           "       pdf417-encode [options] -i FILE|- -o FILE\n"
           "       pdf417-encode [options] --batch FILE [--output-pattern 'label-%04d.png']\n"
           "       pdf417-encode --info | --version | --help\n"
           "Try 'pdf417-encode --help' for every option.\n";
}

const char *HelpText() {
    // In a raw literal, backslashes and quotes stand as typed: \n, \xHH and the backslash ending a
    // line of the --params-only example reach the user unchanged, with no escaping and no joining
    // of lines. The literal ends at the first closing parenthesis directly followed by a double
    // quote, so that pair must not occur in the text. Text starts right after the opening
    // parenthesis to avoid a blank first line. Sizes agree with each other: 0.01333333 in at 300
    // ppi is 4 pixels, and the row height of 0.02666667 in is 8.
    return R"(pdf417-encode: draw PDF417 barcodes through the PDF417 plug-in, as a host
application does, and write them as PNG, PBM or SVG.

Usage: pdf417-encode [options] MESSAGE -o FILE
  or:  pdf417-encode [options] -i FILE|- -o FILE
  or:  pdf417-encode [options] --batch FILE [--output-pattern PATTERN]
  or:  pdf417-encode --info | --version | --help

Message (raw bytes; nothing is added or stripped unless asked; a message, a
-i input and a batch line are read up to 2048 bytes, a little above the 1848
that the largest symbol holds)
  MESSAGE                 the message itself; put -- before one that starts with -
                            pdf417-encode "Hello, PDF417" -o hello.png
                            pdf417-encode -o neg.png -- -42
  -i, --input FILE|-      read the message from a file, or from standard input
                            pdf417-encode -i ticket.bin -o ticket.png
                            printf 'ABC' | pdf417-encode -i - -o abc.png
  --strip-newline         drop one trailing newline (\n or \r\n) from -i input
                            echo 'ABC' | pdf417-encode -i - --strip-newline -o abc.png

Output
  -o, --output FILE|-     the image; the format follows the extension (.png, .pbm,
                          .svg); - writes PBM to standard output
                            pdf417-encode "ABC" -o abc.svg
                            pdf417-encode "ABC" -o - > abc.pbm
  --format png|pbm|svg    the format, whatever the file name says
                            pdf417-encode "ABC" --format png -o - > abc.png
  --verify[=raw]          read the written symbol back with zxing-cpp and fail
                          unless it gives exactly the message bytes (PNG and PBM
                          files are read back from disk); with a shave the bars
                          are first spread back by it, as ink spreads in print;
                          =raw reads the image as drawn; an empty message is not
                          checked, as readers return no empty symbols
                            pdf417-encode "ABC" -o abc.png --verify
                            pdf417-encode "ABC" --xshave 1 -o a.png --verify=raw
  -v, --verbose           say what was written: file, pixels, physical size
                            pdf417-encode "ABC" -o abc.png -v
  --grade                 grade the symbol as it would print (ISO/IEC 15415) and
                          fail below grade C; the image stays
                            pdf417-encode "ABC" -o abc.png --grade
  --print-gain X[,Y]      the printer's dot gain along and across the rows, in
                          dots, or in X as 0.1X; negative for loss (default 0)
  --print-blur S          the printer's blur, Gaussian sigma in dots (default 0)
  --margin                grade over extra gain of -0.5 X to +0.5 X on each axis:
                          the ranges that keep C and B, and the shave to use
                            pdf417-encode "ABC" -o abc.png --print-gain 0.1X --margin
  --print-model OUT.png   write the simulated print as a grey PNG

Symbol settings (sizes in inches; omitted sizes are the plug-in's choice)
  --resolution PPI        pixels per inch of the image (default 300)
                            pdf417-encode "ABC" --resolution 600 -o abc.png
  --module-width IN       width of the narrowest bar (default 0.01333333, 4 pixels
                          at 300 ppi)
                            pdf417-encode "ABC" --module-width 0.01 -o abc.png
  --row-height IN         height of one symbol row (default 0.02666667)
                            pdf417-encode "ABC" --row-height 0.04 -o abc.png
  --ecc N                 error-correction level, 0 to 8 (default 2)
                            pdf417-encode "ABC" --ecc 5 -o abc.png
  --width IN              image width; the symbol is centred in it
                            pdf417-encode "ABC" --width 2.5 -o abc.png
  --height IN             image height
                            pdf417-encode "ABC" --width 2.5 --height 1 -o abc.png
  --xshave PX             pixels taken off each side of every bar (negative: added)
                          to make up for ink spread; from a quarter of the module
                          width on, the drawn image reads poorly on screen
                            pdf417-encode "ABC" --xshave 1 -o abc.png
  --yshave PX             pixels taken off the top and bottom of every bar
                            pdf417-encode "ABC" --yshave 1 -o abc.png
  --reader-init           mark the symbol for reader initialisation
                            pdf417-encode "ABC" --reader-init -o abc.png

Parameter records
  --scheme paper|general|codewords
                          send the settings under that scheme's names and types
                          (default general); all three draw the same image
                            pdf417-encode "ABC" --scheme paper -o abc.png
  --param NAME:TYPE=VALUE add a raw record (repeatable); TYPE is short, int, uint,
                          double, bytes or a numeric tag; it replaces the record of
                          the same name; in bytes, \\ is a backslash and \xHH a byte
                            pdf417-encode "ABC" --param XShave:uint=1 -o abc.png
                            pdf417-encode "ABC" --param 'errorCorrectionLevel:bytes=4' -o abc.png
                            pdf417-encode "ABC" --param Custom:5=12 -o abc.png
  --params-only           send only the --param records, exactly as given
                            pdf417-encode "ABC" --params-only --param Resolution:double=300 \
                              --param Width:double=0 --param Height:double=0 -o abc.png
  --print-params          show the records that will be sent, one --param value a
                          line; without -o nothing is encoded
                            pdf417-encode "ABC" --scheme codewords --print-params

Batch
  --batch FILE|-          encode every line of FILE (a message per line, line ends
                          not included, empty lines skipped), line by line as
                          they come; failures are reported with their line number
                          and the others still written; a write failure that
                          every later line would meet too (a missing or read-only
                          folder, a full disk) stops the batch
                            pdf417-encode --batch labels.txt
                            yes 'same label' | head -n 500 | pdf417-encode --batch -
  --output-pattern PAT    file names, with one %d, %4d or %04d for the line number
                          (default pdf417-%04d.png); the extension gives the format
                            pdf417-encode --batch labels.txt --output-pattern 'out/label-%04d.svg'
  --fail-fast             stop at the first line that fails
                            pdf417-encode --batch labels.txt --fail-fast
  -j, --jobs N            encode on N threads (default: one per core); files,
                          messages and exit status are those of -j 1
                            pdf417-encode --batch labels.txt -j 1

Plug-in
  --plugin PATH           the plug-in to load (default: the one beside this
                          program, else the installed one, else the build tree's)
                            pdf417-encode "ABC" --plugin ./liborvane_pdf417.so -o abc.png
  --info                  print the plug-in's five identity strings
                            pdf417-encode --info
  --version               print this program's version and the plug-in's name,
                          version and interface version
                            pdf417-encode --version
  -h, --help              this text

Files: an image replaces its file only once it is completely written; on any
failure an existing file is left as it was.  A symlink is followed (the link
stays); a device or FIFO is written directly and never removed.

Exit status: 0 success; 1 the plug-in refused a message (its status number, name
and meaning are printed), a file could not be read or written, or a check
failed; 2 a usage error.
)";
}
