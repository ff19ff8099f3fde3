/* Runs the README's host example, which comes before it in the same file;
   its exit status is the example's. */
int main(void) { return encode_hello(); }
