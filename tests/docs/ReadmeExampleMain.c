/* Runs the README's host example, which the extraction script writes before
   this main in the same file; its exit status is the example's. */
int encode_hello(void);

int main(void) { return encode_hello(); }
